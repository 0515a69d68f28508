#pragma once
#include "MeasurementSnapshot.h"
#include "SettingsSnapshot.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

using RegisterImage = std::array<uint16_t, 300>;  // input registers 0-299, index = address

// What the decoder needs besides the registers.
struct DecodeContext {
    bool settingsRefreshed = false;         // the settings snapshot of this login was taken
    QStringList hardwareModelNames;         // the four model names, translated
    std::function<QString(const QString&)> translate;  // keyword -> text; identity when empty
};

// Calibration and boost flags reported in the status registers.
struct DeviceFlags {
    bool sensorBoosting = false;
    bool CO2Zeroed = false;
    bool CO2Spanned = false;
    bool CH4Zeroed = false;
    bool CH4Spanned = false;
};

// Everything one decode found. A decode that stops keeps what it set before the failure (the
// fields), but hands over no snapshot.
struct DecodeResult {
    std::optional<MeasurementSnapshot> snapshot;     // only when the decode completed
    QString error;                                   // why the decode stopped, empty otherwise
    QStringList warnings;                            // failures of the raw and extra block

    std::optional<QString> tcId;
    std::optional<QString> serialNumber;             // 7 digits (or more)
    std::optional<QString> hardwareKeyword;          // the language table's hardware name
    std::optional<int> passwordResult;
    std::optional<DeviceFlags> flags;
    std::optional<QString> boardId;
    std::optional<std::array<double, 3>> inputs;
    std::optional<SettingsSnapshot> settings;        // taken once per granted login
};

// Turns the 300 input registers into the measurement snapshot and the device state. Pure: no bus,
// no client state, so it can be tested and fuzzed on any register image.
class MeasurementDecoder {
public:
    static DecodeResult decode(const RegisterImage& registers, bool validation, const DecodeContext& context);

    // Building blocks with their own rules, shared with tests.
    static QString statusText(uint16_t word);                   // "0b... - 0x...."
    static QString referenceText(double t1, double t2);         // "[15:0]"
    static QString serialText(double value);                    // "0000042"
    static QString sensorIdText(const uint16_t* words);         // "0x" + 22 hex digits

    static const QStringList swapAnalogOutputValues;  // register 66 code - 1 -> key
    static const QStringList compositionRange;        // register 67 code -> model keyword
};
