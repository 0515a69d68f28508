#include "PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace nimbo::sim {

PseudoTerminal::~PseudoTerminal()
{
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
    if (!linkPath.empty())
        ::unlink(linkPath.c_str());
}

bool PseudoTerminal::open(const std::string& link, std::string* error)
{
    const auto fail = [error](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    char path[256] = {};
    if (::openpty(&masterFd, &slaveFd, path, nullptr, nullptr) != 0)
        return fail("cannot create a pseudo-terminal");
    ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    // Raw bytes both ways: no echo, no line editing, no newline translation.
    termios settings{};
    ::tcgetattr(slaveFd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B19200);
    ::tcsetattr(slaveFd, TCSANOW, &settings);
    name = path;
    if (!link.empty()) {
        struct stat existing { };
        if (::lstat(link.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
            ::unlink(link.c_str());
        if (::symlink(path, link.c_str()) != 0)
            return fail("cannot create the link " + link);
        linkPath = link;
    }
    return true;
}

}  // namespace nimbo::sim
