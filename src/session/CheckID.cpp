#include "CheckID.h"

#include <utility>

CheckID::CheckID(std::function<bool()> sameDevice, QObject* parent, Duration startDelay, Duration checkPeriod)
    : QObject(parent), sameDevice_(std::move(sameDevice)), startDelay_(startDelay), checkPeriod_(checkPeriod)
{ }

CheckID::~CheckID()
{
    shutdown();
    thread_.wait();
}

void CheckID::shutdown()
{
    running = false;
    thread_.request_stop();
}

bool CheckID::isRunning() const { return thread_.isRunning(); }

bool CheckID::wait(QDeadlineTimer deadline) { return thread_.wait(deadline); }

void CheckID::startWatch()
{
    bool startThread = false;
    {
        std::lock_guard<std::mutex> guard(watchMutex_);
        running = true;
        startThread = ending_ || !thread_.isRunning();
    }
    if (!startThread)
        return;
    // A thread past its last look at `running` would miss this start; it ends at once.
    thread_.wait();
    {
        std::lock_guard<std::mutex> guard(watchMutex_);
        ending_ = false;
    }
    thread_.start([this] {
        run();
        std::lock_guard<std::mutex> guard(watchMutex_);
        ending_ = true;
    });
}

void CheckID::run()
{
    // `running` is the caller's: setting it here would lose a stop issued before the thread ran.
    // Give the snapshots time to show the logged-in device's serial number first.
    if (!thread_.sleep_for(startDelay_))
        return;
    while (keepWatching()) {
        const bool sameDevice = sameDevice_();
        ++checks_;
        if (!sameDevice) {
            emit my_signal(false);
            running = false;
        }
        if (!thread_.sleep_for(checkPeriod_))
            return;
    }
}

bool CheckID::keepWatching()
{
    // Decided under the lock that startWatch() takes, so a start either is seen here or finds
    // the thread ending.
    std::lock_guard<std::mutex> guard(watchMutex_);
    if (running)
        return true;
    ending_ = true;
    return false;
}
