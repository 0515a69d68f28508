#include "StoppableThread.h"

#include <algorithm>

StoppableThread::~StoppableThread()
{
    request_stop();
    wait();
}

bool StoppableThread::start(std::function<void()> body)
{
    if (isRunning())
        return false;
    if (thread_.joinable())
        thread_.join();
    {
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = false;
    }
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
        }
        wake_.notify_all();
    });
    return true;
}

void StoppableThread::request_stop()
{
    // The condition variable's stop callback wakes a sleeping body under the lock, so a body
    // about to sleep cannot miss it.
    stop_.request_stop();
}

bool StoppableThread::sleep_until(Clock::time_point deadline)
{
    const std::stop_token token = stop_.get_token();
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait_until(guard, token, deadline, [] { return false; });
    return !token.stop_requested();
}

bool StoppableThread::wait(QDeadlineTimer deadline)
{
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> guard(lock_);
        const auto ended = [this] { return ended_; };
        if (deadline.isForever())
            wake_.wait(guard, ended);
        else if (!wake_.wait_for(guard, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                                 ended))
            return false;
    }
    thread_.join();
    return true;
}

bool StoppableThread::isRunning() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !ended_;
}
