#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

// The stream buffer behind the redirected std::cout. Text is collected per thread, so threads
// printing at the same time never mix within one message, and each flush hands the calling
// thread's text to the sink as one write. The sink runs under the buffer's lock, so writes reach
// it in the order they were flushed, across threads; it must not print.
class ConsoleStreamBuffer : public std::streambuf {
public:
    using Sink = std::function<void(const std::string&)>;
    explicit ConsoleStreamBuffer(Sink sink);

    // Hands every thread's unflushed text to the sink (when the redirection ends).
    void flushAll();

protected:
    // No put area: every character comes through these, under the lock.
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char_type* text, std::streamsize count) override;
    int sync() override;

private:
    Sink sink;
    std::mutex mutex;
    std::map<std::thread::id, std::string> pending;  // guarded by mutex
};
