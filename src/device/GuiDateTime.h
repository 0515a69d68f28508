#pragma once
#include <QString>
#include <chrono>
#include <ctime>

// PC clock texts of a polling tick: date "%Y:%m:%d", time "%H:%M:%S".
struct GuiDateTime {
    QString date;
    QString time;

    // The texts of a local time given in seconds since the epoch.
    static GuiDateTime at(std::time_t seconds);
    // The second of the PC clock in which a scheduled instant fell, read through the clock as it
    // is now. A tick that runs late (the process paged out or starved) still stamps its own
    // second: the time at the write would give catching-up ticks one second twice and leave a
    // hole. Meant for ticks half a second into their second, so that the two clocks may drift
    // apart by almost that much.
    static GuiDateTime secondOf(std::chrono::steady_clock::time_point instant);
};
