#pragma once
// std::cout into a string for the life of the object, so a test can check what the code printed.
#include <QString>
#include <iostream>
#include <sstream>

namespace testsupport {

class ConsoleCapture {
public:
    ConsoleCapture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) { }
    ~ConsoleCapture() { std::cout.rdbuf(previous_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed since the start or the last take().
    QString text() const { return QString::fromStdString(buffer_.str()); }
    // text(), and starts over empty.
    QString take()
    {
        const QString printed = text();
        buffer_.str({});
        return printed;
    }
    int count(const QString& needle) const { return text().count(needle); }

private:
    std::stringstream buffer_;
    std::streambuf* previous_;
};

}  // namespace testsupport
