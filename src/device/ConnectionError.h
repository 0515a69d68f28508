#pragma once
#include <stdexcept>
#include <string>

// The port or the TCP peer is gone. The one transport failure that leaves the client: the polling
// thread ends the login on it, commands pass it to their caller once the bus lock is free.
class ConnectionError : public std::runtime_error {
public:
    explicit ConnectionError(const std::string& what) : std::runtime_error(what) { }

    // Tells the user that a command lost the link ("ErrCommandLost" with the reason); the polling
    // thread ends the login on the same lost link.
    void printCommandLost() const;
};
