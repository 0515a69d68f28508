#pragma once
// A new pseudo-terminal in raw mode at 19200 baud: the simulator's stand-in for a serial line.
// Clients open path(); the owner reads and writes master(). An optional symbolic link names it.
#include <string>

namespace nimbo::sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Replaces an old symbolic link at `link`, never a real file.
    bool open(const std::string& link, std::string* error);
    int master() const { return masterFd; }
    const std::string& path() const { return name; }

private:
    int masterFd = -1;
    int slaveFd = -1;  // kept open so the master never sees a hang-up between clients
    std::string name;
    std::string linkPath;
};

}  // namespace nimbo::sim
