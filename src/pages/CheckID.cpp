#include "CheckID.h"

#include "OutputNumerical.h"

CheckID::CheckID(const OutputNumerical& outputNumerical, QObject* parent, Duration startDelay, Duration checkPeriod)
    : QObject(parent), outputNumerical_(outputNumerical), startDelay_(startDelay), checkPeriod_(checkPeriod)
{ }

CheckID::~CheckID()
{
    shutdown();
    wait();
}

bool CheckID::isRunning() const
{
    if (!thread_.joinable())
        return false;
    std::lock_guard<std::mutex> guard(waitMutex_);
    return !ended_;
}

bool CheckID::wait(QDeadlineTimer deadline)
{
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> guard(waitMutex_);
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

void CheckID::shutdown()
{
    running = false;
    {
        std::lock_guard<std::mutex> guard(waitMutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

bool CheckID::sleepFor(Duration duration)
{
    std::unique_lock<std::mutex> guard(waitMutex_);
    return !wake_.wait_for(guard, duration, [this] { return quit_; });
}

void CheckID::startWatch()
{
    bool startThread = false;
    {
        std::lock_guard<std::mutex> guard(waitMutex_);
        running = true;
        startThread = ending_ || ended_ || !thread_.joinable();
    }
    if (!startThread)
        return;
    // A thread past its last look at `running` would miss this start; it ends at once.
    wait();
    {
        std::lock_guard<std::mutex> guard(waitMutex_);
        ending_ = false;
        ended_ = false;
    }
    thread_ = std::thread([this] {
        run();
        {
            std::lock_guard<std::mutex> guard(waitMutex_);
            ending_ = true;
            ended_ = true;
        }
        wake_.notify_all();
    });
}

void CheckID::run()
{
    // `running` is the caller's: setting it here would lose a stop issued before the thread ran.
    {
        std::lock_guard<std::mutex> guard(waitMutex_);
        if (quit_)
            return;
    }
    // Give the output page time to see the logged-in device's serial number first.
    if (sleepFor(startDelay_)) {
        while (keepWatching()) {
            if (!outputNumerical_.get_password_OK_for_Zel_ID()) {
                emit my_signal(false);
                running = false;
            }
            if (!sleepFor(checkPeriod_))
                break;
        }
    }
}

bool CheckID::keepWatching()
{
    // Decided under the lock that startWatch() takes, so a start either is seen here or finds
    // the thread ending.
    std::lock_guard<std::mutex> guard(waitMutex_);
    if (running)
        return true;
    ending_ = true;
    return false;
}
