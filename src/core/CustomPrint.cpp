#include "CustomPrint.h"

#include "LocalTime.h"

#include <ctime>
#include <iostream>
#include <mutex>

namespace {
std::mutex& printMutex()
{
    static std::mutex mutex;
    return mutex;
}
}  // namespace

void custom_print(const std::string& text)
{
    const std::tm local = localTime(std::time(nullptr));
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S : ", &local);
    const std::string line = stamp + text;
    // One write, then one flush: the redirector turns each flush into one paragraph.
    std::lock_guard<std::mutex> guard(printMutex());
    std::cout.write(line.data(), std::streamsize(line.size()));
    std::cout.flush();
}

void custom_print(const QString& text) { custom_print(text.toStdString()); }
void custom_print(const char* text) { custom_print(std::string(text ? text : "")); }
