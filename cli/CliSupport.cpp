#include "CliSupport.h"

#include "Client.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>

namespace cli {

std::atomic<bool> interrupted{false};

namespace {

std::atomic<bool> secondEndsAtOnce{false};

void onSignal(int number)
{
    if (interrupted.exchange(true) && secondEndsAtOnce) {
        // Only async-signal-safe calls here. Dying by the signal itself tells a shell or a service
        // manager that the process was interrupted, as it would without a handler.
        static constexpr char text[] = "nimbo-cli: interrupted again, ending at once\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

// Collects a text until its flush and writes it to standard error as one line.
class LinePerFlush : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        pending_.append(text, size_t(size));
        return size;
    }
    int sync() override
    {
        if (pending_.empty())
            return 0;
        if (pending_.back() != '\n')
            pending_ += '\n';
        std::fwrite(pending_.data(), 1, pending_.size(), stderr);
        std::fflush(stderr);
        pending_.clear();
        return 0;
    }

private:
    std::string pending_;
};

}  // namespace

void routeConsoleToStandardError()
{
    // Never destroyed: std::cout is flushed at exit after every static of ours is gone, and must
    // still find its buffer then.
    static LinePerFlush* const lines = new LinePerFlush;
    std::cout.flush();
    std::cout.rdbuf(lines);
}

void report(const std::string& text)
{
    const std::string line = "nimbo-cli: " + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void installInterruptHandlers(bool endAtOnceWhenRepeated)
{
    secondEndsAtOnce = endAtOnceWhenRepeated;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

bool sleepUntil(Clock::time_point deadline, const std::atomic<bool>& stop)
{
    while (!stop && !interrupted && Clock::now() < deadline)
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(100)));
    return !stop && !interrupted;
}

QString where(const PollOptions& options) { return options.link.where(); }

QString noAnswer(const PollOptions& options)
{
    return "no complete answer from the device at " + where(options) + ", Modbus address "
           + QString::number(options.link.unit());
}

bool connect(Client& client, const PollOptions& options)
{
    const LinkArguments& link = options.link;
    if (link.useTcp()) {
        client.set_unit(link.unit());
        client.connect_tcp(link.host(), link.tcpPort());
    } else {
        client.connect(link.unit(), link.device());
    }
    if (!client.connected()) {
        std::cerr << "nimbo-cli: cannot connect to " << where(options).toStdString() << '\n';
        return false;
    }
    if (!link.useTcp())
        client.flush();  // bytes left on the line from before
    return true;
}

}  // namespace cli
