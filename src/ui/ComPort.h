#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

// One serial port as the platform lists it.
struct ComPort {
    QString name;         // "COM3", "ttyUSB0"
    QString description;  // "USB Serial Port"

    // The text of the port drop-down and of the watch's comparison.
    QString text() const { return name + QStringLiteral(" : ") + description; }
    bool operator==(const ComPort&) const = default;
};

// Declared so a queued connection knows the list's type when it is made.
Q_DECLARE_METATYPE(ComPort)

using ComPortList = QList<ComPort>;
