#pragma once
#include "StoppableThread.h"

#include <QObject>
#include <chrono>

// Counts a procedure's duration off in whole percent: emission i (i = 0 ... total_sec) comes at
// start + (i + 1) periods on the monotonic clock and carries i * 100 / total_sec, so the last one
// is 100. The schedule is absolute: a late wake-up does not push the following ones back.
// Its thread touches nothing but its own state; receivers connect queued.
class ProgressThread : public QObject {
    Q_OBJECT
public:
    using Clock = StoppableThread::Clock;

    // `period` is one second in the tool; tests shorten it.
    explicit ProgressThread(int total_sec, QObject* parent = nullptr,
                            std::chrono::milliseconds period = std::chrono::seconds(1));
    // Stops and joins.
    ~ProgressThread() override;

    // Starts counting on its own thread (once).
    void start();
    // Ends the count at once: a sleeping thread wakes and leaves without another emission.
    void stop();

    const int total_sec;
    const std::chrono::milliseconds period;

signals:
    void _signal(int percent);
    // The count is over, whole or stopped; emitted from the thread as its last act.
    void finished();

private:
    void run();

    bool started_ = false;   // the owner's thread only
    StoppableThread thread;  // last, so it is joined before the other members go
};
