#include "ProgressThread.h"

ProgressThread::ProgressThread(int total_sec_, QObject* parent, std::chrono::milliseconds period_)
    : QObject(parent), total_sec(total_sec_), period(period_)
{ }

ProgressThread::~ProgressThread()
{
    stop();
    if (thread.joinable())
        thread.join();
}

void ProgressThread::start()
{
    if (thread.joinable())
        return;
    thread = std::thread([this] {
        run();
        emit finished();
    });
}

void ProgressThread::stop()
{
    {
        // Under the sleep lock, so a thread about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> guard(sleep_lock);
        running = false;
    }
    wake.notify_all();
}

void ProgressThread::run()
{
    Clock::time_point deadline = Clock::now();
    for (int i = 0; i <= total_sec; ++i) {
        if (!running)
            return;
        deadline += period;
        if (!sleep_until(deadline))
            return;
        // A count of no length is complete at once, not a division by zero.
        emit _signal(total_sec > 0 ? int(i * 100LL / total_sec) : 100);
    }
}

bool ProgressThread::sleep_until(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(sleep_lock);
    wake.wait_until(guard, deadline, [this] { return !running; });
    return running;
}
