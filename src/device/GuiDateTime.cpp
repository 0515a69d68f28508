#include "GuiDateTime.h"

#include <ctime>

GuiDateTime GuiDateTime::now()
{
    // localtime_r, not a QDateTime conversion: that one re-reads the time zone (tzset) on every call,
    // from both polling threads at once, each second.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y:%m:%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {QString::fromLatin1(date), QString::fromLatin1(time)};
}
