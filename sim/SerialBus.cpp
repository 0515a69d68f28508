#include "SerialBus.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace nimbo::sim {
namespace {

// Writes all of `data`; a line whose reader is gone loses the rest, as a wire would.
void writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

}  // namespace

SerialBus::~SerialBus()
{
    stop();
    for (int fd : members)
        ::close(fd);
    if (wakeFd >= 0)
        ::close(wakeFd);
}

bool SerialBus::start(const std::vector<std::string>& memberLines, const std::string& link, std::string* error)
{
    const auto fail = [error](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return fail("cannot prepare the serial bus");
    for (const std::string& line : memberLines) {
        const int fd = ::open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return fail("cannot open " + line);
        members.push_back(fd);
    }
    if (!host.open(link, error))
        return false;
    thread = std::thread([this] { run(); });
    return true;
}

void SerialBus::stop()
{
    if (!thread.joinable())
        return;
    stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    thread.join();
}

void SerialBus::run()
{
    std::vector<pollfd> fds{{wakeFd, POLLIN, 0}, {host.master(), POLLIN, 0}};
    for (int fd : members)
        fds.push_back({fd, POLLIN, 0});
    char buffer[512];
    while (!stopping) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t got = ::read(host.master(), buffer, sizeof buffer);
            for (size_t i = 0; got > 0 && i < members.size(); ++i)
                writeAll(members[i], buffer, got);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents & POLLIN) {
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0)
                    writeAll(host.master(), buffer, got);
            } else if (fds[i].revents) {
                fds[i].fd = -1;  // a member that stopped: its line hangs up for good
            }
        }
    }
}

}  // namespace nimbo::sim
