#pragma once
#include <QString>
#include <QThread>
#include <atomic>

class Client;

// Address search of one login attempt: probes holding register 49 at the user's Modbus address
// (twice) and, failing that, at every address from 0 to 255, one probe at a time under the bus
// lock. Reports progress texts and, at its end, the address found or -1.
class ModbusAddressThread : public QThread {
    Q_OBJECT
public:
    // The user's address is the client's `unit` at creation.
    explicit ModbusAddressThread(Client& client, QObject* parent = nullptr);

    // Ends the search after the probe in flight; the final report still follows.
    void stop() { cancel = true; }
    int userAddress() const { return user_address; }
    // True when the search ended because the connection itself was gone, not for want of an
    // answer; the open connection is then of no use to the next attempt.
    bool connectionLost() const { return connection_lost; }

signals:
    void modbus_text_signal(const QString& text);
    void modbus_address_signal(int address);

protected:
    void run() override;

private:
    enum class Probe { Answered, NoAnswer, ConnectionLost };
    Probe probe(int address, QString& error);
    int search();
    int lost(const QString& error);

    Client& client;
    const int user_address;
    std::atomic<bool> cancel{false};
    std::atomic<bool> connection_lost{false};
};
