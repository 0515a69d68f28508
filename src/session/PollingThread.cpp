#include "PollingThread.h"

#include <algorithm>
#include <cmath>

PollingThread::PollingThread(Client& client_, QObject* parent, std::chrono::milliseconds period_)
    : QObject(parent), client(client_), period(period_)
{ }

PollingThread::~PollingThread() { finish(); }

void PollingThread::stop()
{
    running = false;
    thread.request_stop();
}

void PollingThread::finish()
{
    stop();
    wait();
}

void PollingThread::start()
{
    if (started_)
        return;
    started_ = true;
    thread.start([this] { run(); });
}

bool PollingThread::wait(QDeadlineTimer deadline) { return thread.wait(deadline); }

bool PollingThread::isRunning() const { return thread.isRunning(); }

void PollingThread::run_grid(Clock::time_point base)
{
    Clock::time_point next = base;  // start of the next cycle on the grid
    while (running) {
        if (!client.connected()) {
            // Nothing to poll: sleep until a connection rather than waking every period.
            if (!client.wait_until_connected(thread.stop_token()))
                return;
            // Resume on the grid's next point; the cycles missed meanwhile had nothing to do.
            const Clock::time_point now = Clock::now();
            if (next < now)
                next += ((now - next) / period + 1) * period;
            if (!sleep_until(next))
                return;
        }
        const Clock::time_point scheduled = next;
        next += period;
        cycle(GuiDateTime::secondOf(scheduled));
        if (!sleep_until(next))
            return;
    }
}

bool PollingThread::sleep_until(Clock::time_point deadline) { return thread.sleep_until(deadline) && running; }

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

PollingThread::Clock::time_point PollingThread::next_period_start() const
{
    const auto unit = std::min<std::chrono::milliseconds>(period, std::chrono::seconds(1));
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    return Clock::now() + (unit - wall % unit);
}
