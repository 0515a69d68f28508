#include "GuiDateTime.h"

#include <ctime>

GuiDateTime GuiDateTime::now() { return at(std::time(nullptr)); }

GuiDateTime GuiDateTime::at(std::time_t seconds)
{
    // localtime_r, not a QDateTime conversion: that one re-reads the time zone (tzset) on every call,
    // from both polling threads at once, each second.
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y:%m:%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {QString::fromLatin1(date), QString::fromLatin1(time)};
}
