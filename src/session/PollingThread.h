#pragma once
#include "Client.h"
#include "StoppableThread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <atomic>
#include <chrono>
#include <optional>

// The rhythm of the polling; tests shorten it, the tool keeps these.
struct PollingTiming {
    std::chrono::milliseconds period{1000};
    int maxStalePolls = 20;  // more incomplete polls in a row than this end the login
};

// A thread that runs one cycle per second on a fixed grid of the monotonic clock: cycle k starts at
// base + k s. A cycle that overruns is followed at once by the missed ones, so while connected the
// number of cycles matches the elapsed seconds and the period never stretches by the work's duration.
class PollingThread : public QObject {
    Q_OBJECT
public:
    using Clock = StoppableThread::Clock;

    explicit PollingThread(Client& client, QObject* parent = nullptr,
                           std::chrono::milliseconds period = std::chrono::seconds(1));
    ~PollingThread() override;

    // Written by the GUI thread, read by the loop without a lock.
    std::atomic<bool> running{true};

    // Starts the loop on its own thread (once).
    void start();
    // Waits for the thread to end, at most until `deadline`; false when it still runs then.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isRunning() const;

    // The fraction of a wall-clock second align_to_mid_second() waits for.
    static bool mid_second(double fraction) { return fraction >= 0.45 && fraction <= 0.55; }
    // Clears `running` and wakes the thread from its sleep, so it ends after the current cycle.
    void stop();
    // stop(), then joins. Classes that override a cycle call it in their own destructor, before
    // the overriding part of the object is gone.
    void finish();

protected:
    // The thread's body.
    virtual void run() = 0;
    // One cycle of the grid.
    virtual void cycle(const GuiDateTime& GUI_datetime) = 0;
    // Cycles at base, base + 1 s, ... while running; while the client is not connected it sleeps
    // and resumes at the next point of the same grid.
    void run_grid(Clock::time_point base);
    // Sleeps until the deadline (not at all when it has passed); false when stopped meanwhile.
    bool sleep_until(Clock::time_point deadline);
    // Waits in 50 ms steps until the wall clock is half-way through a second and returns the
    // monotonic time of that moment, the base of a grid out of phase with the second boundary, so
    // consecutive time stamps never repeat or skip a second through jitter. No value when stopped.
    std::optional<Clock::time_point> align_to_mid_second();
    // The monotonic time at which the wall clock next reaches a whole second (a whole multiple of
    // a shorter period). A poll started there has half a second to finish before the mid-second
    // hand-over, so each hand-over finds its own poll.
    Clock::time_point next_period_start() const;

    Client& client;
    const std::chrono::milliseconds period;

private:
    bool started_ = false;   // the owner's thread only
    StoppableThread thread;  // last, so it is joined before the other members go
};
