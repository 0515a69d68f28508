#include "ProgressThread.h"

ProgressThread::ProgressThread(int total_sec_, QObject* parent, std::chrono::milliseconds period_)
    : QObject(parent), total_sec(total_sec_), period(period_)
{ }

ProgressThread::~ProgressThread()
{
    stop();
    thread.wait();
}

void ProgressThread::start()
{
    if (started_)
        return;
    started_ = true;
    thread.start([this] {
        run();
        emit finished();
    });
}

void ProgressThread::stop() { thread.request_stop(); }

void ProgressThread::run()
{
    Clock::time_point deadline = Clock::now();
    for (int i = 0; i <= total_sec; ++i) {
        deadline += period;
        if (!thread.sleep_until(deadline))
            return;
        // A count of no length is complete at once, not a division by zero.
        emit _signal(total_sec > 0 ? int(i * 100LL / total_sec) : 100);
    }
}
