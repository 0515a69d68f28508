#pragma once
#include <QColor>
#include <QString>

// The look the main window gives every control under it: a frame in the accent colour around
// the control that has the keyboard focus (white around a push button, whose face may be the
// accent colour itself), and locked fields (disabled or read-only) drawn flat and dim, plainly
// less active than the fields that can be edited.
class ControlStyles {
public:
    static QString sheet();
    static QColor focusColour();        // fields, drop-downs, check boxes, radio buttons
    static QColor buttonFocusColour();  // push buttons
    static QColor lockedTextColour();
    // The pixels an edit line's border, padding and own margins take beside its text.
    static constexpr int lineEditAllowance = 2 * (2 + 4 + 2) + 2;
};
