#include "ControlStyles.h"

#include "Defines.h"

QColor ControlStyles::focusColour() { return QColor(Defines::colors[1]); }
QColor ControlStyles::buttonFocusColour() { return QColor(Qt::white); }
QColor ControlStyles::lockedTextColour() { return QColor(150, 160, 175); }

QString ControlStyles::sheet()
{
    // The borders keep one width in every state, so nothing moves when the focus does.
    return QStringLiteral(
               "QLineEdit, QComboBox, QDateTimeEdit { border: 2px solid rgba(255, 255, 255, 90); border-radius: 2px;"
               " padding: 1px 4px; }"
               " QLineEdit:focus, QComboBox:focus, QDateTimeEdit:focus { border-color: %1; }"
               " QLineEdit:disabled, QLineEdit:read-only, QComboBox:disabled, QDateTimeEdit:disabled"
               " { background-color: transparent; color: %3; border: 2px dotted rgba(255, 255, 255, 60); }"
               " QCheckBox, QRadioButton { border: 2px solid transparent; padding: 1px; }"
               " QCheckBox:focus, QRadioButton:focus { border-color: %1; }"
               " QCheckBox:disabled, QRadioButton:disabled { color: %3; }"
               // The style's own marks are dark on the dark window: drawn here, a ring or box that
               // the accent colour fills when ticked (a frame that folds away has one in its title).
               " QCheckBox::indicator, QRadioButton::indicator, QGroupBox::indicator { width: 11px; height: 11px;"
               " border: 2px solid rgba(255, 255, 255, 200); background-color: transparent; }"
               " QRadioButton::indicator { border-radius: 7px; }"
               " QCheckBox::indicator:checked, QRadioButton::indicator:checked, QGroupBox::indicator:checked"
               " { background-color: %1; }"
               " QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: %3; }"
               " QPushButton { border: 2px solid transparent; border-radius: 2px; padding: 3px 10px; }"
               " QPushButton:focus { border-color: %2; }")
        .arg(focusColour().name(), buttonFocusColour().name(), lockedTextColour().name());
    // lineEditAllowance follows the edit lines' border and padding above.
}
