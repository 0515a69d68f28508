#pragma once
#include "MeasurementSnapshot.h"
#include "SettingsSnapshot.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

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

// A value made from register words that seldom change, kept with the words it came from: it is
// made again only when one of them changes.
template <typename Words, typename Value>
class KeptValue {
public:
    template <typename Make>
    const Value& get(const Words& words, Make make)
    {
        if (!kept_ || kept_->first != words)
            kept_.emplace(words, make());
        return kept_->second;
    }

private:
    std::optional<std::pair<Words, Value>> kept_;
};

// The firmware as the decoder shows it.
struct FirmwareTexts {
    QString version;         // the register's digits, "404"
    SnapshotValue shown;     // "v4.0.4b12", or 0 for fewer than three digits
    bool firmware3 = false;  // 3.x reports the thermal-conductivity sensor ID beside the calibration flags
};

// What a poller keeps from one decode to the next, in one place:
// - the table texts of the current language, translated again only when the language changes;
// - the texts of the registers that seldom change (date, firmware, serial number, Modbus address,
//   reference conditions, status words, 4-20 mA bounds, board serial, sensor ID), each with the
//   words it came from, so a poll formats only what changed since the previous one, mostly the
//   clock and the measured values. A new device is a reason to forget them (forgetDevice).
// Not thread-safe: one poller owns it.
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
    // Drops the kept register texts; the next decode makes them all afresh.
    void forgetDevice();

private:
    friend class MeasurementDecoder;
    // Each kept with the words it came from packed into integers, which compare in an instruction.
    // None of them is translated: they stay valid through a change of language.
    using Words = uint64_t;                          // up to four words
    using SixWords = std::pair<uint64_t, uint64_t>;  // four, then two
    struct RegisterTexts {
        KeptValue<Words, QString> date;
        KeptValue<Words, FirmwareTexts> firmware;  // version and build
        KeptValue<SixWords, QString> sensorId;
        KeptValue<Words, QString> serialNumber;
        KeptValue<Words, QString> modbusAddress;
        KeptValue<Words, QString> referenceConditions;
        KeptValue<Words, QString> status1;
        KeptValue<Words, QString> status2;
        KeptValue<Words, double> analogMin;
        KeptValue<Words, double> analogMax;
        KeptValue<Words, QString> boardId;
    };

    std::optional<LanguageKey> key_;
    DecoderTexts texts_;
    RegisterTexts registerTexts_;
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

// Turns the 300 input registers into the measurement snapshot and the device state, in named
// steps that are each a pure function of the register image. No bus, no client state: it can be
// tested and fuzzed on any register image. The only state is what the caller hands in: the result
// to refill and the cache whose kept texts stand for the words they came from.
class MeasurementDecoder {
public:
    // Pure: every text is made from the registers.
    static DecodeResult decode(const RegisterImage& registers, bool validation, const DecodeContext& context);
    // The same into `result`, whose maps from an earlier decode are refilled in their storage: a
    // poller that keeps its result allocates no maps.
    static void decode(const RegisterImage& registers, bool validation, const DecodeContext& context,
                       DecodeResult& result);
    // The same, taking the texts of unchanged registers from `cache` and keeping the new ones there.
    // The outcome equals a decode without a cache.
    static void decode(const RegisterImage& registers, bool validation, const DecodeContext& context,
                       DecodeResult& result, DecoderTextCache& cache);

    // Building blocks with their own rules, shared with tests.
    static QString statusText(uint16_t word);            // "0b... - 0x...."
    static QString referenceText(double t1, double t2);  // "[15:0]"
    static QString serialText(double value);             // "0000042"
    static QString sensorIdText(const uint16_t* words);  // "0x" + 22 hex digits

    static const QStringList swapAnalogOutputValues;  // register 66 code - 1 -> key
    static const QStringList compositionRange;        // register 67 code -> model keyword
};
