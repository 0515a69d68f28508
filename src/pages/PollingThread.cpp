#include "PollingThread.h"

#include <QDateTime>

PollingThread::PollingThread(Client& client_, QObject* parent) : QThread(parent), client(client_) {}

PollingThread::~PollingThread()
{
    finish();
}

void PollingThread::stop()
{
    {
        // Under the sleep lock, so a thread about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> guard(sleep_lock);
        running = false;
    }
    wake.notify_all();
}

void PollingThread::finish()
{
    stop();
    wait();
}

GuiDateTime PollingThread::now_GUI_datetime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toString("yyyy:MM:dd"), now.toString("HH:mm:ss")};
}

void PollingThread::run_grid(Clock::time_point base)
{
    Clock::time_point deadline = base;
    while (running) {
        deadline += std::chrono::seconds(1);
        cycle(now_GUI_datetime());
        if (!sleep_until(deadline))
            return;
    }
}

bool PollingThread::sleep_until(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(sleep_lock);
    wake.wait_until(guard, deadline, [this] { return !running; });
    return running;
}
