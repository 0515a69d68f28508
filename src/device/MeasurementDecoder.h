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

using Translate = std::function<QString(const QString&)>;  // keyword -> text

// The decoder's table entries in one language. Translating them costs more than all the rest of a
// decode and they change only with the language, so a poller keeps them in a DecoderTextCache.
struct DecoderTexts {
    QStringList analogOutputs;                     // swapAnalogOutputValues
    QStringList averageTypes;                      // Defines::averageTypes2
    std::array<QStringList, 4> correlativeModels;  // compositionRange, for each hardware model
    QStringList hardwareModels;                    // Defines::hardwareModels

    static DecoderTexts translated(const Translate& translate);
};

// DecoderTexts of the current language, translated again only when the language changes.
class DecoderTextCache {
public:
    // What decides the text translate gives for a keyword: the language's current_language and
    // current_distributor (the edition, whose names replace the maker's).
    struct LanguageKey {
        int language = 0;
        int distributor = 0;
        bool operator==(const LanguageKey&) const = default;
    };

    // The texts of `key`, translated with `translate` when the key differs from the last call's.
    const DecoderTexts& texts(LanguageKey key, const Translate& translate);

private:
    std::optional<LanguageKey> key_;
    DecoderTexts texts_;
};

// What the decoder needs besides the registers.
struct DecodeContext {
    bool settingsRefreshed = false;       // the settings snapshot of this login was taken
    QStringList hardwareModelNames;       // the four model names, translated
    Translate translate;                  // identity when empty
    const DecoderTexts* texts = nullptr;  // when given, used instead of translate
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
    std::optional<MeasurementSnapshot> snapshot;  // only when the decode completed
    QString error;                                // why the decode stopped, empty otherwise
    QStringList warnings;                         // failures of the raw and extra block

    std::optional<QString> tcId;
    std::optional<QString> serialNumber;     // 7 digits (or more)
    std::optional<QString> hardwareKeyword;  // the language table's hardware name
    std::optional<int> passwordResult;
    std::optional<DeviceFlags> flags;
    std::optional<QString> boardId;
    std::optional<std::array<double, 3>> inputs;
    std::optional<SettingsSnapshot> settings;  // taken once per granted login
};

// Turns the 300 input registers into the measurement snapshot and the device state. Pure: no bus,
// no client state, so it can be tested and fuzzed on any register image.
class MeasurementDecoder {
public:
    static DecodeResult decode(const RegisterImage& registers, bool validation, const DecodeContext& context);
    // The same into `result`, whose maps from an earlier decode are refilled in their storage: a
    // poller that keeps its result allocates no maps.
    static void decode(const RegisterImage& registers, bool validation, const DecodeContext& context,
                       DecodeResult& result);

    // Building blocks with their own rules, shared with tests.
    static QString statusText(uint16_t word);            // "0b... - 0x...."
    static QString referenceText(double t1, double t2);  // "[15:0]"
    static QString serialText(double value);             // "0000042"
    static QString sensorIdText(const uint16_t* words);  // "0x" + 22 hex digits

    static const QStringList swapAnalogOutputValues;  // register 66 code - 1 -> key
    static const QStringList compositionRange;        // register 67 code -> model keyword
};
