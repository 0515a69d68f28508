#pragma once
#include <QDeadlineTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// A worker thread owned by an object and joined before the object goes: Qt's own wait for a
// QThread is invisible to ThreadSanitizer, which then takes the deletion after the thread's end
// for a race. The body sleeps through sleep_until, which a stop request ends at once.
class StoppableThread {
public:
    using Clock = std::chrono::steady_clock;

    StoppableThread() = default;
    // Requests a stop and joins.
    ~StoppableThread();
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Runs `body` on a new thread; a thread that has ended is joined first. False, and nothing
    // started, while the previous body still runs.
    bool start(std::function<void()> body);
    // Lasts: every later sleep returns at once.
    void request_stop();
    bool stop_requested() const { return stop_.stop_requested(); }
    // For waits elsewhere that a stop request must end too.
    std::stop_token stop_token() const { return stop_.get_token(); }

    // Sleeps until `deadline` (not at all when it has passed); false when a stop was requested.
    bool sleep_until(Clock::time_point deadline);
    bool sleep_for(Clock::duration duration) { return sleep_until(Clock::now() + duration); }

    // Waits for the body to end, at most until `deadline`, and joins it; false when it still runs.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isRunning() const;

private:
    // Guards ended_ and the sleeps. An owner may hold a lock of its own while asking isRunning(),
    // but nothing else is ever taken while this one is held.
    mutable std::mutex lock_;
    std::condition_variable_any wake_;
    bool ended_ = true;
    std::stop_source stop_;
    std::thread thread_;  // started and joined by the owner's thread only
};
