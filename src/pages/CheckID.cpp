#include "CheckID.h"

#include "OutputNumerical.h"

CheckID::CheckID(const OutputNumerical& outputNumerical, QObject* parent, Duration startDelay,
                 Duration checkPeriod)
    : QThread(parent), outputNumerical_(outputNumerical), startDelay_(startDelay), checkPeriod_(checkPeriod)
{
}

CheckID::~CheckID()
{
    shutdown();
    QThread::wait();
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

void CheckID::run()
{
    {
        std::lock_guard<std::mutex> guard(waitMutex_);
        if (quit_)
            return;
    }
    running = true;
    // Give the output page time to see the logged-in device's serial number first.
    if (!sleepFor(startDelay_))
        return;
    while (running) {
        if (!outputNumerical_.get_password_OK_for_Zel_ID()) {
            emit my_signal(false);
            running = false;
        }
        if (!sleepFor(checkPeriod_))
            return;
    }
}
