#pragma once
#include "ComPort.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

// Serial port watch: while nobody is logged in it lists the serial ports at its start and then
// once a second, and reports the list whenever it changed, so an adapter plugged in or pulled out
// shows up (or disappears) in the port drop-down without a restart. Nothing is listed at creation:
// a listing costs tens of milliseconds, which the window's start should not wait for.
class COMPortThread : public QThread {
    Q_OBJECT
public:
    explicit COMPortThread(QObject* parent = nullptr);
    ~COMPortThread() override;

    // Starts the watch unless it is running already; its first listing is reported unless it
    // finds no port (the panel starts with none).
    void startWatch();
    // Ends the watch and waits for the thread to finish (at most one listing).
    void stop();
    bool watching() const { return running; }

    static ComPortList listPorts();
    static QStringList sortedTexts(const ComPortList& ports);

signals:
    void COM_signal(const ComPortList& ports);

protected:
    void run() override;

private:
    // Sleeps one period; false when stop() ended the watch meanwhile.
    bool waitPeriod();

    QStringList knownTexts;  // the watch thread's own once started
    std::atomic<bool> running{false};
    std::mutex wakeMutex;
    std::condition_variable wake;
};
