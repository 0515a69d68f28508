#pragma once
#include <QString>

// PC clock texts of a polling tick: date "%Y:%m:%d", time "%H:%M:%S".
struct GuiDateTime {
    QString date;
    QString time;

    // The texts of the current local time.
    static GuiDateTime now();
};
