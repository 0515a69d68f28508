#pragma once
#include <QString>

// The three button looks shared by every page: ready or succeeded, locked or busy, failed.
// Functions rather than static strings: the colours live in another translation unit, whose
// statics may not be initialised yet when ours would be.
class ButtonStyles {
public:
    static QString action();   // black on the accent green
    static QString grey();     // black on grey
    static QString failure();  // black on red
};
