#include "GuiDateTime.h"

#include "LocalTime.h"

#include <ctime>

GuiDateTime GuiDateTime::secondOf(std::chrono::steady_clock::time_point instant)
{
    const auto wall = std::chrono::system_clock::now() - (std::chrono::steady_clock::now() - instant);
    return at(std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(wall)));
}

GuiDateTime GuiDateTime::at(std::time_t seconds)
{
    // The C library's thread-safe local time, not a QDateTime conversion: that one re-reads the
    // time zone (tzset) on every call, from both polling threads at once, each second.
    const std::tm local = localTime(seconds);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y:%m:%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {QString::fromLatin1(date), QString::fromLatin1(time)};
}
