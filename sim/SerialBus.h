#pragma once
// Several simulated sensors on one RS485 line. The host's end is a new pseudo-terminal: every byte
// the host writes there reaches each member's own line, and what a member answers comes back to
// the host, as on a two-wire bus where every device hears every request and only the addressed
// one answers. Members do not hear one another's answers; a real device ignores them anyway.
#include "PseudoTerminal.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace nimbo::sim {

class SerialBus {
public:
    SerialBus() = default;
    ~SerialBus();
    SerialBus(const SerialBus&) = delete;
    SerialBus& operator=(const SerialBus&) = delete;

    // Joins the members' lines (each member's ptyPath()) and relays from a background thread.
    bool start(const std::vector<std::string>& memberLines, const std::string& link, std::string* error);
    void stop();
    const std::string& ptyPath() const { return host.path(); }

private:
    void run();

    PseudoTerminal host;
    std::vector<int> members;  // each member's line, opened as a client would
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;  // last: started once the descriptors are ready
};

}  // namespace nimbo::sim
