#include "PollingThread.h"

#include <cmath>

PollingThread::PollingThread(Client& client_, QObject* parent, std::chrono::milliseconds period_)
    : QObject(parent), client(client_), period(period_)
{ }

PollingThread::~PollingThread() { finish(); }

void PollingThread::stop()
{
    {
        // Under the sleep lock, so a thread about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> guard(sleep_lock);
        running = false;
    }
    wake.notify_all();
    stop_source.request_stop();
}

void PollingThread::finish()
{
    stop();
    wait();
}

void PollingThread::start()
{
    if (thread.joinable())
        return;
    thread = std::thread([this] {
        run();
        {
            std::lock_guard<std::mutex> guard(sleep_lock);
            ended = true;
        }
        wake.notify_all();
    });
}

bool PollingThread::wait(QDeadlineTimer deadline)
{
    if (!thread.joinable())
        return true;
    {
        std::unique_lock<std::mutex> guard(sleep_lock);
        const auto ended_ = [this] { return ended; };
        if (deadline.isForever())
            wake.wait(guard, ended_);
        else if (!wake.wait_for(guard, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                                ended_))
            return false;
    }
    thread.join();
    return true;
}

bool PollingThread::isRunning() const
{
    if (!thread.joinable())
        return false;
    std::lock_guard<std::mutex> guard(sleep_lock);
    return !ended;
}

void PollingThread::run_grid(Clock::time_point base)
{
    Clock::time_point next = base;  // start of the next cycle on the grid
    while (running) {
        if (!client.connected) {
            // Nothing to poll: sleep until a connection rather than waking every period.
            if (!client.wait_until_connected(stop_source.get_token()))
                return;
            // Resume on the grid's next point; the cycles missed meanwhile had nothing to do.
            const Clock::time_point now = Clock::now();
            if (next < now)
                next += ((now - next) / period + 1) * period;
            if (!sleep_until(next))
                return;
        }
        next += period;
        cycle(GuiDateTime::now());
        if (!sleep_until(next))
            return;
    }
}

bool PollingThread::sleep_until(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(sleep_lock);
    wake.wait_until(guard, deadline, [this] { return !running; });
    return running;
}

std::optional<PollingThread::Clock::time_point> PollingThread::align_to_mid_second()
{
    using namespace std::chrono;
    // Aligned once; drift between the two clocks afterwards is not corrected.
    for (;;) {
        if (!sleep_until(Clock::now() + milliseconds(50)))
            return std::nullopt;
        const auto wall = duration<double>(system_clock::now().time_since_epoch()).count();
        const Clock::time_point base = Clock::now();
        if (mid_second(wall - std::floor(wall)))
            return base;
    }
}
