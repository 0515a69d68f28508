#pragma once
#include "StoppableThread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

// Device identity watch: after a start delay, asks twice a second whether the device answering is
// still the one logged in to, and reports once when it is not.
class CheckID : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    // `sameDevice` is asked from the watch's own thread.
    explicit CheckID(std::function<bool()> sameDevice, QObject* parent = nullptr,
                     Duration startDelay = std::chrono::seconds(10),
                     Duration checkPeriod = std::chrono::milliseconds(500));
    ~CheckID() override;

    // Starts watching, or keeps the thread that still runs watching (a new login within the start
    // delay of a logout).
    void startWatch();
    // The thread ends after its current wait without asking again.
    void stopWatch() { running = false; }
    // Cleared to stop the watch; it ends after its current wait.
    std::atomic<bool> running{true};
    // Ends the thread now, even in the middle of a wait (window closing).
    void shutdown();
    bool isRunning() const;
    // Waits for the thread to end, at most until `deadline`; false when it still runs then.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // How often the watch has asked since it was made.
    int checks() const { return checks_; }

signals:
    void my_signal(bool sameDevice);

private:
    void run();
    bool keepWatching();

    const std::function<bool()> sameDevice_;
    const Duration startDelay_;
    const Duration checkPeriod_;
    std::atomic<int> checks_{0};
    // Guards ending_ and orders `running` with it. Taken before the thread's own lock (isRunning),
    // never while that one is held.
    std::mutex watchMutex_;
    bool ending_ = false;     // past its last look at `running`: a start must start a new thread
    StoppableThread thread_;  // last, so it is joined before the other members go
};
