#pragma once
#include <QString>
#include <QThread>
#include <atomic>

class Client;

// Address search of one login attempt: probes the device's own address register at the user's
// Modbus address (twice) and, failing that, at every address the link can use, one probe at a
// time. Reports progress texts and, at its end, the address found or -1.
class ModbusAddressThread : public QThread {
    Q_OBJECT
public:
    // The user's address is the client's `unit` at creation; the addresses searched are those the
    // client's link can address.
    explicit ModbusAddressThread(Client& client, QObject* parent = nullptr);
    ~ModbusAddressThread() override;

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
    int search();
    int lost(const QString& error);

    Client& client;
    const int user_address;
    const bool tcp;
    std::atomic<bool> cancel{false};
    std::atomic<bool> connection_lost{false};
};
