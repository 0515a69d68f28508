#pragma once
#include <QString>
#include <ctime>

// PC clock texts of a polling tick: date "%Y:%m:%d", time "%H:%M:%S".
struct GuiDateTime {
    QString date;
    QString time;

    // The texts of the current local time.
    static GuiDateTime now();
    // The texts of a local time given in seconds since the epoch.
    static GuiDateTime at(std::time_t seconds);
};
