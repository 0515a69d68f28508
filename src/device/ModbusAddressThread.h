#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class Client;

// Address search of one login attempt: probes the device's own address register at the user's
// Modbus address (twice) and, failing that, at every address the link can use, one probe at a
// time. Reports progress texts and, at its end, the address found or -1. A std::thread, joined
// before the object goes: Qt's own wait for a QThread is invisible to ThreadSanitizer, which
// then took the deletion after the last report for a race.
class ModbusAddressThread : public QObject {
    Q_OBJECT
public:
    // The user's address is the client's `unit` at creation; the addresses searched are those the
    // client's link can address.
    explicit ModbusAddressThread(Client& client, QObject* parent = nullptr);
    ~ModbusAddressThread() override;

    void start();
    // Ends the search after the probe in flight; the final report still follows.
    void stop() { cancel = true; }
    bool isRunning() const { return running_; }
    int userAddress() const { return user_address; }
    // True when the search ended because the connection itself was gone, not for want of an
    // answer; the open connection is then of no use to the next attempt.
    bool connectionLost() const { return connection_lost; }
    // Any thread: a copy of the last progress text that shares no memory with the search thread.
    // A receiver on another thread reads the text here rather than from the signal's copy: that
    // copy reaches it through Qt's event queue, whose lock the race detector cannot see, and its
    // memory would be released by both threads in an order the detector cannot see either.
    QString progressText() const;

signals:
    void modbus_text_signal(const QString& text);
    void modbus_address_signal(int address);
    // The last thing the search thread does; the object may be deleted from then on.
    void finished();

private:
    void run();
    int search();
    int lost(const QString& error);

    Client& client;
    const int user_address;
    const bool tcp;
    std::atomic<bool> cancel{false};
    std::atomic<bool> connection_lost{false};
    std::atomic<bool> running_{false};
    mutable std::mutex progressMutex;
    QString progress;  // guarded by progressMutex
    std::thread thread_;
};
