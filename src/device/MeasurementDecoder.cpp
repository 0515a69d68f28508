/*
 * Turns one image of the sensor's registers into a snapshot of values, parameters, raw
 * diagnostics, flags and settings. Small step functions each read a few registers through a
 * bounds-checking reader and format them in a fixed buffer; the last decode overload runs them in
 * order and collects what they find before filling the parameter map. Texts that depend only on
 * register words go through the caller's cache, and texts that depend on the language come from
 * prebuilt tables or the context's translate function. A register that cannot be read as its table
 * or number requires ends the decode with an error, while trouble in the raw diagnostics block
 * only adds a warning. The order of steps matters, because later ones use the firmware, the
 * hardware model and the table codes found earlier.
 */
#include "MeasurementDecoder.h"

#include "Defines.h"
#include "FloatUtility.h"
#include "NumberText.h"
#include "RegisterMap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

// The order is the device's own numbering, counted from 1: register code 1 picks WIs and code 17
// picks N2. tableCodes() has the length 17 written into its arithmetic, so adding or removing an
// entry means changing it there too.
const QStringList MeasurementDecoder::swapAnalogOutputValues = {
    "WIs", "Hs", "Hi", "Density", "RelativeDensity", "Z",        "AFR", "SAFR", "MN", "WIi",
    "CO2", "H2", "O2", "H2S",     "Temperature",     "Pressure", "N2"};

// Indexed directly by the correlative model register, counted from 0. Entry 21 carries a
// placeholder that must be replaced by the hardware name before the keyword is translated.
const QStringList MeasurementDecoder::compositionRange = {
    "Mix00", "Mix01", "Mix02", "Mix03", "Mix04", "Mix05", "Mix06", "Mix07", "Mix08", "Mix09",          "Mix10", "Mix11",
    "Mix12", "Mix13", "Mix14", "Mix15", "Mix16", "Mix17", "Mix18", "Mix19", "Mix20", "$HW_NAME$Mix21", "Mix22", "Mix23",
    "Mix24", "Mix25", "Mix26", "Mix27", "Mix28", "Mix29", "Mix30", "Mix31", "Mix32", "Mix33",          "Mix34"};

namespace {

// Stops the decode: the poll keeps the previous snapshot.
class DecodeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A typed view of the image that turns register addresses into numbers. Addresses are cast to
// size_t without a check, so a negative one, such as the -1 that marks an unmeasured value, has to
// be filtered out by the caller, as measuredValues() does.
class Registers {
public:
    // Keeps a reference and no copy, so the image must outlive this object; decode() builds it on
    // the stack for the length of one call.
    explicit Registers(const RegisterImage& image) : r(image) { }
    uint16_t u16(int address) const { return r[size_t(address)]; }
    // A real takes two consecutive registers, so the one after `address` must exist in the image
    // as well.
    double real(int address) const { return FloatUtility::bits16_to_float(r[size_t(address)], r[size_t(address) + 1]); }
    uint32_t uint32(int address) const
    {
        return FloatUtility::bits16_to_ulong(r[size_t(address)], r[size_t(address) + 1]);
    }
    // `count` (at most four) words from `address` on as one number: what a kept text is compared by.
    uint64_t words(int address, int count) const
    {
        // The first register ends up in the highest bits: 0x0001 followed by 0x0002 gives
        // 0x00010002. A fifth word would push the first one out of the 64 bits, and two different
        // texts could then compare as equal.
        uint64_t packed = 0;
        for (int i = 0; i < count; ++i)
            packed = packed << 16 | r[size_t(address + i)];
        return packed;
    }

    // A code used as an index into a table of `size` entries.
    int code(int address, qsizetype size, const char* what) const
    {
        const int value = u16(address);
        // The register is unsigned, so only the upper end needs a check: with a table of 35
        // entries 34 passes and 35 throws. The message names the register and its value because it
        // becomes the error of the whole decode.
        if (value >= size)
            throw DecodeFailure(std::string(what) + ": register " + std::to_string(address) + " holds "
                                + std::to_string(value) + ", outside its table");
        return value;
    }

    // Integer part of a real; a value with no integer (NaN, infinity, beyond 64 bits) stops the decode.
    long long integerPart(int address, const char* what) const
    {
        const double value = std::trunc(real(address));
        // The limit lies just under 2^63, about 9.223e18, because converting a double outside the
        // range of long long is undefined behaviour. NaN and infinity are caught by the first
        // test.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            throw DecodeFailure(std::string(what) + ": registers " + std::to_string(address) + "-"
                                + std::to_string(address + 1) + " hold no integer");
        return (long long)value;
    }

private:
    const RegisterImage& r;
};

// The decoder's texts are short and ASCII: written into one buffer and made a QString once, rather
// than through a chain of temporary strings.
class TextBuffer {
public:
    // Characters beyond the 64th are dropped silently, so a text that is too long comes out cut
    // and never writes past the buffer.
    TextBuffer& add(char c)
    {
        if (length_ < buffer_.size())
            buffer_[length_++] = c;
        return *this;
    }
    TextBuffer& add(std::string_view text)
    {
        for (const char c : text)
            add(c);
        return *this;
    }
    // Digits of `value` in `base`, zero-padded to at least `width`.
    TextBuffer& number(unsigned long long value, int width = 1, unsigned base = 10, bool upperCase = false)
    {
        // The digits come out lowest first and are then copied backwards. With value 5 and width 2
        // the loop stores "5", the padding adds one '0' and the result is "05".
        const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        // 64 places are enough for the longest case, a 64-bit value in base 2.
        std::array<char, 64> reversed;
        size_t count = 0;
        // The body runs once even for 0, so zero still gives the digit "0". firmwareTexts() relies
        // on this when it looks at the first digit.
        do {
            reversed[count++] = digits[value % base];
            value /= base;
        } while (value != 0);
        // Width is a minimum: a longer number is written in full and not cut, so 2024 with width 2
        // stays "2024".
        for (int i = int(count); i < width; ++i)
            add('0');
        while (count > 0)
            add(reversed[--count]);
        return *this;
    }
    // A whole real's digits, as printf's %.0f gives them whatever the program's locale.
    TextBuffer& wholeNumber(double value)
    {
        std::array<char, 64> text;
        // Precision 0 rounds to the nearest whole number, so a caller that wants the integer part
        // has to truncate first, as serialText() does. The result must fit the 64 characters.
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 0);
        return add(std::string_view(text.data(), size_t(end.ptr - text.data())));
    }
    size_t size() const { return length_; }
    // The view points into this object's buffer: it must not outlive the object, and characters
    // added later are not part of it.
    std::string_view view() const { return std::string_view(buffer_.data(), length_); }
    QString text() const { return QString::fromLatin1(buffer_.data(), qsizetype(length_)); }

private:
    std::array<char, 64> buffer_;  // the longest text, a serial beyond 1e38, takes 40
    size_t length_ = 0;
};

// Register of each entry of a value set, -1 for O2 and H2S, which this sensor does not measure.
std::vector<int> measuredAddresses(const QStringList& keys)
{
    // Pairs are found by key, so their order here is free; the order of the result follows `keys`.
    static const std::array<std::pair<const char*, int>, 18> addresses{
        {{"WIs", RegisterMap::WIs},
         {"Hs", RegisterMap::Hs},
         {"Hi", RegisterMap::Hi},
         {"Density", RegisterMap::Density},
         {"RelativeDensity", RegisterMap::RelativeDensity},
         {"Temperature", RegisterMap::Temperature},
         {"Pressure", RegisterMap::Pressure},
         {"CO2", RegisterMap::CO2},
         {"H2", RegisterMap::H2},
         {"WIi", RegisterMap::WIi},
         {"Z", RegisterMap::Z},
         {"AFR", RegisterMap::AFR},
         {"MN", RegisterMap::MN},
         {"N2", RegisterMap::N2},
         {"Time constant", RegisterMap::timeConstant},
         {"Transfer", RegisterMap::transfer},
         {"NormalizedViscosity", RegisterMap::normalizedViscosity},
         {"NormalizedThermalConductivity", RegisterMap::normalizedThermalConductivity}}};
    std::vector<int> result;
    result.reserve(size_t(keys.size()));
    for (const QString& key : keys) {
        const auto found = std::find_if(addresses.begin(), addresses.end(),
                                        [&key](const auto& entry) { return key == QLatin1String(entry.first); });
        // Each key adds exactly one element, found or not, so index i of the result belongs to
        // index i of the key list. measuredValues() depends on that match.
        result.push_back(found == addresses.end() ? -1 : found->second);
    }
    return result;
}

// The registers of a value set, matched to its keys once rather than by name on every decode.
const std::vector<int>& valueAddresses(bool validation)
{
    // Built on the first call and kept for the rest of the program, when the key lists in Defines
    // are already constructed. A change to those lists after that call would not be seen here.
    static const std::vector<int> normal = measuredAddresses(Defines::outputValues);
    static const std::vector<int> withValidation = measuredAddresses(Defines::outputValuesVal);
    return validation ? withValidation : normal;
}

// Without a translate function the keyword itself is shown.
QString translated(const DecodeContext& context, const QString& keyword)
{
    return context.translate ? context.translate(keyword) : keyword;
}

// The steps of a decode, each a function of the registers (and, for a table's text, of the
// context's language). A step that finds a register it cannot read stops the decode with a
// DecodeFailure.

// The values of a value set in the order of its keys; -1 for those this sensor does not measure.
void measuredValues(const Registers& r, bool validation, SnapshotMap& data)
{
    const QStringList& keys = validation ? Defines::outputValuesVal : Defines::outputValues;
    const std::vector<int>& addresses = valueAddresses(validation);
    data.reserve(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        const int address = addresses[i];
        // Entries are written by position over those of the previous decode, which lets the map be
        // reused without being cleared first.
        data.assign(i, keys[qsizetype(i)], address < 0 ? -1.0 : r.real(address));
    }
    // Drops what is left at the end when the previous decode filled the map from a longer value
    // set.
    data.truncate(addresses.size());
}

// Hours, minutes and seconds lie in three consecutive registers. They are formatted as they come,
// without a range check.
QString timeText(const Registers& r)  // "09:05:00"
{
    return TextBuffer()
        .number(r.u16(RegisterMap::time), 2)
        .add(':')
        .number(r.u16(RegisterMap::time + 1), 2)
        .add(':')
        .number(r.u16(RegisterMap::time + 2), 2)
        .text();
}

// Year, month and day lie in three consecutive registers, the same three that decode() passes as
// the key of the kept date.
QString dateText(const Registers& r)  // "2024.07.04"
{
    return TextBuffer()
        .number(r.u16(RegisterMap::date))
        .add('.')
        .number(r.u16(RegisterMap::date + 1), 2)
        .add('.')
        .number(r.u16(RegisterMap::date + 2), 2)
        .text();
}

// Version 312 with a build register of 0x0045 is shown as "v3.1.2b5": the first three digits are
// split up, and only the low six bits of the build count, 0x45 & 0x3F = 5.
FirmwareTexts firmwareTexts(const Registers& r)
{
    TextBuffer version;
    version.number(r.u16(RegisterMap::firmwareVersion));
    const std::string_view versionDigits = version.view();
    // The firmware 3 family is recognised by the first decimal digit alone, so 3, 31 and 312 all
    // belong to it. The flag decides which registers the TCD sensor id is read from.
    FirmwareTexts texts{version.text(), 0LL, versionDigits.front() == '3'};
    // A version of one or two digits cannot be split into three parts and keeps the number 0 as
    // its shown value. Digits after the third are not shown.
    if (versionDigits.size() >= 3) {
        texts.shown = TextBuffer()
                          .add('v')
                          .add(versionDigits[0])
                          .add('.')
                          .add(versionDigits[1])
                          .add('.')
                          .add(versionDigits[2])
                          .add('b')
                          .number(r.u16(RegisterMap::firmwareBuild) & 0x3F)
                          .text();
    }
    return texts;
}

// A serial that is no number stops the decode.
QString serialNumberText(const Registers& r)
{
    const double serial = r.real(RegisterMap::serialNumber);
    if (!std::isfinite(serial))
        throw DecodeFailure("serial number: registers " + std::to_string(RegisterMap::serialNumber) + "-"
                            + std::to_string(RegisterMap::serialNumber + 1) + " hold no integer");
    return MeasurementDecoder::serialText(serial);
}

// Plain decimal, without padding.
QString modbusAddressText(const Registers& r)
{
    return TextBuffer().number(r.u16(RegisterMap::deviceModbusAddress)).text();
}

// 1 to 4; any other code is taken as 1.
int hardwareModel(const Registers& r)
{
    const int model = r.u16(RegisterMap::hardwareModel);
    // The result is used as an index after subtracting 1, here and in tableTexts(), so it has to
    // stay within 1 to 4 whatever the register holds.
    return model < 1 || model > 4 ? 1 : model;
}

QString hardwareModelName(int model, const DecodeContext& context)
{
    // Names supplied with the context come first, but only when there is one for each model; a
    // shorter list could be indexed past its end. The prebuilt texts come next, and a translation
    // on the spot is the last resort.
    if (context.hardwareModelNames.size() == Defines::hardwareModels.size())
        return context.hardwareModelNames[model - 1];
    if (context.texts)
        return context.texts->hardwareModels[model - 1];
    return translated(context, Defines::hardwareModels[model - 1]);
}

// Two reals in four consecutive registers, which is why decode() compares four words for this
// text.
QString referenceConditionsText(const Registers& r)
{
    return MeasurementDecoder::referenceText(r.real(RegisterMap::referenceConditions),
                                             r.real(RegisterMap::referenceConditions + 2));
}

DeviceFlags deviceFlags(const Registers& r)
{
    DeviceFlags flags;
    // The masks pick single bits, and the status words hold others that are not kept as flags. The
    // complete words are still shown through statusText().
    flags.sensorBoosting = (r.u16(RegisterMap::status1) & 0x8000) != 0;
    flags.CO2Zeroed = (r.u16(RegisterMap::status2) & 0x2000) != 0;
    flags.CO2Spanned = (r.u16(RegisterMap::status2) & 0x4000) != 0;
    flags.CH4Zeroed = (r.u16(RegisterMap::CH4Calibration) & 0x0002) != 0;
    flags.CH4Spanned = (r.u16(RegisterMap::CH4Calibration) & 0x0004) != 0;
    return flags;
}

// The value at 4 or 20 mA, rounded to 5 places.
double analogBound(const Registers& r, int address) { return NumberText::rounded(r.real(address), 5); }

QString boardIdText(const Registers& r) { return TextBuffer().number(r.uint32(RegisterMap::boardSerial)).text(); }

QString sensorIdAt(const Registers& r, int address)
{
    // The id spans six registers, though only the high byte of the last one is printed.
    std::array<uint16_t, 6> words;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = r.u16(address + int(i));
    return MeasurementDecoder::sensorIdText(words.data());
}

// Codes that pick an entry of a text table. A code outside its table stops the decode.
struct TableCodes {
    int analogOutput = 0;  // index into swapAnalogOutputValues
    int modbusAverage = 0;
    int analogAverage = 0;
    int correlativeModel = 0;
    int mnModel = 0;
};

TableCodes tableCodes(const Registers& r)
{
    // Code 0 wraps to the table's last entry, as the lookup always did.
    const int outputCode = r.u16(RegisterMap::analogOutput);
    // Code 17 is still valid because the codes count from 1, hence the test for greater than the
    // size, where Registers::code() tests for greater or equal.
    if (outputCode > MeasurementDecoder::swapAnalogOutputValues.size())
        throw DecodeFailure("4-20mAOutputParameter: register " + std::to_string(RegisterMap::analogOutput) + " holds "
                            + std::to_string(outputCode) + ", outside its table");
    // Braces evaluate in order: the first code outside its table names the failure.
    return TableCodes{
        (outputCode + 16) % 17,
        r.code(RegisterMap::modbusMovingAverage, Defines::averageTypes2.size(), "ModbusMovingAverage"),
        r.code(RegisterMap::analogMovingAverage, Defines::averageTypes2.size(), "4-20mAMovingAverage"),
        r.code(RegisterMap::correlativeModel, MeasurementDecoder::compositionRange.size(), "CorrelativeModel"),
        r.code(RegisterMap::mnModel, Defines::methane_number.size(), "MNModel")};
}

// Holds finished texts, so the parameter map and the settings snapshot show the same wording for
// the same code.
struct TableTexts {
    QString analogOutput;
    QString modbusAverage;
    QString analogAverage;
    QString correlativeModel;
};

// The entries the codes pick, in the context's language, for the hardware `model` (1 to 4).
TableTexts tableTexts(const TableCodes& codes, int model, const DecodeContext& context)
{
    // The prebuilt lists have the same order as the keyword tables, so the same codes index both.
    // The model placeholder is already filled in there, which is why the correlative models are
    // kept once per hardware model.
    if (context.texts) {
        const DecoderTexts& texts = *context.texts;
        return TableTexts{texts.analogOutputs[codes.analogOutput], texts.averageTypes[codes.modbusAverage],
                          texts.averageTypes[codes.analogAverage],
                          texts.correlativeModels[size_t(model - 1)][codes.correlativeModel]};
    }
    // A copy, because replace() changes the string in place and the shared table must keep its
    // placeholder for the next decode.
    QString modelKey = MeasurementDecoder::compositionRange[codes.correlativeModel];
    // The hardware name of this very decode goes into the model keyword.
    modelKey.replace("$HW_NAME$", Defines::hardwareModels[model - 1]);
    return TableTexts{translated(context, MeasurementDecoder::swapAnalogOutputValues[codes.analogOutput]),
                      translated(context, Defines::averageTypes2[codes.modbusAverage]),
                      translated(context, Defines::averageTypes2[codes.analogAverage]), translated(context, modelKey)};
}

// The raw diagnostic values in the order of their keys; `entries` counts those set, so that a
// failure on the way leaves a map of what was read.
void rawValues(const Registers& r, SnapshotMap& raw, size_t& entries)
{
    // Each pair gives a register and whether it holds a real or a plain 16-bit number. The
    // position ties it to the key at the same index in Defines::zelRawValues, so both lists must
    // be changed together.
    static const std::array<std::pair<int, bool>, 17> sources{{{RegisterMap::baselineAll, true},
                                                               {RegisterMap::baselineMin, true},
                                                               {RegisterMap::baselineMax, true},
                                                               {RegisterMap::abSum, true},
                                                               {RegisterMap::bbSum, true},
                                                               {RegisterMap::dpMin, false},
                                                               {RegisterMap::hsToDPMin, false},
                                                               {RegisterMap::dpMax, false},
                                                               {RegisterMap::csToDPMax, false},
                                                               {RegisterMap::rhp, true},
                                                               {RegisterMap::dhp, true},
                                                               {RegisterMap::dacStart, false},
                                                               {RegisterMap::heatDuration, false},
                                                               {RegisterMap::dpHeatLast, false},
                                                               {RegisterMap::hybAt1, true},
                                                               {RegisterMap::normTau, true},
                                                               {RegisterMap::r2, true}}};
    raw.reserve(sources.size());
    // The caller's counter is the loop variable itself: if entry 5 throws, it stays at 5, and the
    // caller keeps entries 0 to 4.
    for (entries = 0; entries < sources.size(); ++entries) {
        const auto [address, isReal] = sources[entries];
        const QString& key = Defines::zelRawValues[qsizetype(entries)];
        if (isReal)
            raw.assign(entries, key, r.real(address));
        else
            raw.assign(entries, key, (long long)r.u16(address));
    }
}

std::array<double, 3> inputReadBacks(const Registers& r)
{
    return {r.real(RegisterMap::ExtH2WISReadBack), r.real(RegisterMap::ExtH2HHVReadBack),
            r.real(RegisterMap::ExtH2DenReadBack)};
}

// What the steps found, for the parameter map and the settings snapshot.
struct Decoded {
    QString time;
    QString date;
    // Points at the cache's entry and has to be set before parameters() or settingsSnapshot() run,
    // since both dereference it without a check.
    const FirmwareTexts* firmware = nullptr;  // kept in the cache
    QString serialNumber;
    QString modbusAddress;
    QString modelName;
    QString reference;
    QString status1;
    QString status2;
    double analogMin = 0;
    double analogMax = 0;
    TableTexts tables;
    QString mnModel;
    long long avgGranularity = 0;
    long long customModels = 0;
};

// The parameters in the order the tool shows and logs them.
void parameters(const Registers& r, const Decoded& d, const DecodeResult& result, SnapshotMap& map)
{
    map.reserve(24);  // the most parameters a sensor shows
    size_t count = 0;
    // Each call takes the next position, so the order of the calls below is the order of the map.
    // Inserting a line moves every parameter after it.
    const auto parameter = [&map, &count](const QString& key, SnapshotValue value) {
        map.assign(count++, key, std::move(value));
    };
    parameter(QStringLiteral("ReferenceConditions"), d.reference);
    parameter(QStringLiteral("ViscositySensorID"), (long long)r.u16(RegisterMap::viscositySensorID));
    // Empty when the raw block stopped before the id was read. On firmware 3 the id is read ahead
    // of that block and is present even then.
    parameter(QStringLiteral("TCDSensorID"), result.tcId.value_or(QString()));
    parameter(QStringLiteral("Status1Register"), d.status1);
    parameter(QStringLiteral("Status2Register"), d.status2);
    parameter(QStringLiteral("QuillonNimboTime"), d.time);
    parameter(QStringLiteral("QuillonNimboDate"), d.date);
    parameter(QStringLiteral("4mAEquivalent"), d.analogMin);
    parameter(QStringLiteral("20mAEquivalent"), d.analogMax);
    parameter(QStringLiteral("4mACalibrationCounter"), (long long)r.u16(RegisterMap::minDAC));
    parameter(QStringLiteral("20mACalibrationCounter"), (long long)r.u16(RegisterMap::maxDAC));
    parameter(QStringLiteral("4-20mAOutputParameter"), d.tables.analogOutput);
    parameter(QStringLiteral("ModbusMovingAverage"), d.tables.modbusAverage);
    parameter(QStringLiteral("ModbusMovingAverageCount"), (long long)r.u16(RegisterMap::modbusMovingAverageCount));
    parameter(QStringLiteral("4-20mAMovingAverage"), d.tables.analogAverage);
    parameter(QStringLiteral("4-20mAMovingAverageCount"), (long long)r.u16(RegisterMap::analogMovingAverageCount));
    parameter(QStringLiteral("CorrelativeModel"), d.tables.correlativeModel);
    parameter(QStringLiteral("Unit"), (long long)r.u16(RegisterMap::unit));
    parameter(QStringLiteral("FirmwareVersion"), d.firmware->shown);
    parameter(QStringLiteral("QuillonNimboSerialNumber"), d.serialNumber);
    // Shows "0" when the raw block failed before the board serial was set.
    parameter(QStringLiteral("NimboBoardSerial"), result.boardId.value_or(QStringLiteral("0")));
    parameter(QStringLiteral("QuillonNimboModbusAddress"), d.modbusAddress);
    parameter(QStringLiteral("QuillonNimboHardwareModel"), d.modelName);
    parameter(QStringLiteral("MNModel"), d.mnModel);
    // Removes entries a previous decode may have left beyond the last parameter.
    map.truncate(count);
}

SettingsSnapshot settingsSnapshot(const Registers& r, const Decoded& d)
{
    // The values are matched to the fields by position alone. Neighbours often share a type, so
    // two swapped lines would still compile and put values under the wrong names.
    return SettingsSnapshot{d.time,
                            d.date,
                            d.tables.correlativeModel,
                            d.reference,
                            (long long)r.u16(RegisterMap::unit),
                            d.modbusAddress,
                            d.tables.modbusAverage,
                            (long long)r.u16(RegisterMap::modbusMovingAverageCount),
                            d.tables.analogAverage,
                            (long long)r.u16(RegisterMap::analogMovingAverageCount),
                            d.tables.analogOutput,
                            d.analogMin,
                            d.analogMax,
                            (long long)r.u16(RegisterMap::minDAC),
                            (long long)r.u16(RegisterMap::maxDAC),
                            (long long)r.u16(RegisterMap::availableModels),
                            d.customModels,
                            d.avgGranularity,
                            d.mnModel,
                            d.serialNumber,
                            d.firmware->version,
                            (long long)r.u16(RegisterMap::flags1),
                            (long long)r.u16(RegisterMap::flags2)};
}

}  // namespace

QString MeasurementDecoder::statusText(uint16_t word)
{
    // Shows the same word twice, padded to full width: 0x8001 gives "0b1000000000000001 - 0x8001".
    return TextBuffer().add("0b").number(word, 16, 2).add(" - 0x").number(word, 4, 16, true).text();
}

// %g leaves out trailing zeros and keeps six significant digits, so 15.0 and 25.0 give "[15:25]".
QString MeasurementDecoder::referenceText(double t1, double t2) { return QString::asprintf("[%g:%g]", t1, t2); }

// Pads to at least seven characters: 1234.0 gives "0001234", while a longer number is kept whole.
// The value must be finite, which serialNumberText() checks before calling.
QString MeasurementDecoder::serialText(double value)
{
    // The exact integer part, however large (a float serial can exceed any integer type); +0.0
    // turns a truncated -0 into 0.
    TextBuffer digits;
    digits.wholeNumber(std::trunc(value) + 0.0);
    TextBuffer text;
    for (size_t i = digits.size(); i < 7; ++i)
        text.add('0');
    return text.add(digits.view()).text();
}

// Reads six words from the pointer. Each word keeps its leading zeros, so 0x0012 contributes
// "0012" and every digit has a fixed place.
QString MeasurementDecoder::sensorIdText(const uint16_t* words)
{
    TextBuffer text;
    text.add("0x");
    for (int i = 0; i < 5; ++i)
        text.number(words[i], 4, 16);
    return text.number(words[5] >> 8, 2, 16).text();  // 22 digits: the first two of the sixth word
}

// Translates every table entry up front so that a decode only has to index. It calls `translate`
// without testing it, so a usable function is required here, unlike in a decode without prebuilt
// texts.
DecoderTexts DecoderTexts::translated(const Translate& translate)
{
    DecoderTexts texts;
    for (const QString& keyword : MeasurementDecoder::swapAnalogOutputValues)
        texts.analogOutputs.append(translate(keyword));
    for (const QString& keyword : Defines::averageTypes2)
        texts.averageTypes.append(translate(keyword));
    for (size_t model = 0; model < texts.correlativeModels.size(); ++model) {
        // Taken by value so that the replacement leaves the shared table alone. The hardware name
        // goes in before the lookup, because the translation is asked for the complete keyword.
        for (QString keyword : MeasurementDecoder::compositionRange) {
            keyword.replace("$HW_NAME$", Defines::hardwareModels[qsizetype(model)]);
            texts.correlativeModels[model].append(translate(keyword));
        }
    }
    for (const QString& keyword : Defines::hardwareModels)
        texts.hardwareModels.append(translate(keyword));
    return texts;
}

// `translate` is used only when the key differs from the last one, so a change of language must
// come with a new key. The returned reference stays the same object, and its contents change on
// the next call with another key.
const DecoderTexts& DecoderTextCache::texts(LanguageKey key, const Translate& translate)
{
    if (key_ != key) {
        texts_ = DecoderTexts::translated(translate);
        // Set after the texts are built: if translating throws, the old key remains and the next
        // call with this key tries again.
        key_ = key;
    }
    return texts_;
}

// Clears only the texts made from registers. The translated tables belong to the language and not
// to the device, so they stay.
void DecoderTextCache::forgetDevice() { registerTexts_ = RegisterTexts{}; }

// Starts from an empty result and uses no cache, so nothing carries over from one call to the
// next.
DecodeResult MeasurementDecoder::decode(const RegisterImage& image, bool validation, const DecodeContext& context)
{
    DecodeResult result;
    decode(image, validation, context, result);
    return result;
}

void MeasurementDecoder::decode(const RegisterImage& image, bool validation, const DecodeContext& context,
                                DecodeResult& result)
{
    // A cache that lives for this call only: the maps in `result` are still reused, but the texts
    // are made anew.
    DecoderTextCache nothingKept;
    decode(image, validation, context, result, nothingKept);
}

void MeasurementDecoder::decode(const RegisterImage& image, bool validation, const DecodeContext& context,
                                DecodeResult& result, DecoderTextCache& cache)
{
    DecoderTextCache::RegisterTexts& kept = cache.registerTexts_;
    const Registers r(image);
    // The maps of the previous decode are refilled in place; everything else starts afresh.
    MeasurementSnapshot snapshot = result.snapshot ? std::move(*result.snapshot) : MeasurementSnapshot{};
    // Must follow the move above, since the reset would otherwise throw away the maps to be
    // reused. It also clears the old error, warnings and optional fields, so none of them can pass
    // for findings of this decode.
    result = DecodeResult{};
    // The result's fields are set as the steps go: a decode that stops keeps what came before.
    try {
        Decoded d;
        measuredValues(r, validation, snapshot.DataDict);
        d.time = timeText(r);
        // The words given as key must cover every register the function reads. If one were left
        // out, a change in it would go unnoticed and the old text would be shown.
        d.date = kept.date.get(r.words(RegisterMap::date, 3), [&r] { return dateText(r); });
        // Version and build are packed into one key, so a change in either counts: version 312
        // with build 5 gives 0x01380005.
        d.firmware =
            &kept.firmware.get(r.words(RegisterMap::firmwareVersion, 1) << 16 | r.words(RegisterMap::firmwareBuild, 1),
                               [&r] { return firmwareTexts(r); });
        // Six words do not fit into one 64-bit number, so the key is a pair of four words and two.
        // Both possible addresses share one kept entry, which works because a decode reads only
        // one of them, depending on the firmware.
        const auto sensorId = [&r, &kept](int address) {
            return kept.sensorId.get({r.words(address, 4), r.words(address + 4, 2)},
                                     [&r, address] { return sensorIdAt(r, address); });
        };
        if (d.firmware->firmware3)
            result.tcId = sensorId(RegisterMap::tcdSensorIDFirmware3);
        d.serialNumber =
            kept.serialNumber.get(r.words(RegisterMap::serialNumber, 2), [&r] { return serialNumberText(r); });
        // Copied to the result at once, so a decode that stops at a later step still tells which
        // device answered.
        result.serialNumber = d.serialNumber;
        d.modbusAddress =
            kept.modbusAddress.get(r.words(RegisterMap::deviceModbusAddress, 1), [&r] { return modbusAddressText(r); });
        const int model = hardwareModel(r);
        d.modelName = hardwareModelName(model, context);
        result.hardwareKeyword = Defines::hardwareModels[model - 1];
        // Read ahead of the table codes, so the device's verdict on the passwords reaches the
        // result even when one of those codes stops the decode.
        const int passwordResult = r.u16(RegisterMap::passwordResult);
        result.passwordResult = passwordResult;
        d.reference = kept.referenceConditions.get(r.words(RegisterMap::referenceConditions, 4),
                                                   [&r] { return referenceConditionsText(r); });
        d.status1 = kept.status1.get(r.words(RegisterMap::status1, 1),
                                     [&r] { return statusText(r.u16(RegisterMap::status1)); });
        d.status2 = kept.status2.get(r.words(RegisterMap::status2, 1),
                                     [&r] { return statusText(r.u16(RegisterMap::status2)); });
        result.flags = deviceFlags(r);
        d.analogMin = kept.analogMin.get(r.words(RegisterMap::analogMin, 2),
                                         [&r] { return analogBound(r, RegisterMap::analogMin); });
        d.analogMax = kept.analogMax.get(r.words(RegisterMap::analogMax, 2),
                                         [&r] { return analogBound(r, RegisterMap::analogMax); });
        // The codes are all checked here before any of them is used as an index below.
        const TableCodes codes = tableCodes(r);
        d.tables = tableTexts(codes, model, context);
        d.mnModel = Defines::methane_number[codes.mnModel];
        d.avgGranularity = r.integerPart(RegisterMap::avgGranularity, "avg_granularity");
        d.customModels = r.integerPart(RegisterMap::customModels, "custom_models");

        // A failure in the raw and extra block is a warning: the snapshot goes out without the rest.
        size_t rawEntries = 0;
        // Catches every standard exception, a DecodeFailure included, so nothing of that kind from
        // this block reaches the outer handler, which would discard the snapshot.
        try {
            result.boardId = kept.boardId.get(r.words(RegisterMap::boardSerial, 2), [&r] { return boardIdText(r); });
            rawValues(r, snapshot.ZelRawDict, rawEntries);
            // Other firmware keeps the id at a different address; firmware 3 has already had its
            // own read above.
            if (!d.firmware->firmware3)
                result.tcId = sensorId(RegisterMap::tcdSensorID);
            result.inputs = inputReadBacks(r);
        } catch (const std::exception& error) {
            result.warnings.append(QString::fromUtf8(error.what()));
        }
        // Runs after a failure as well: the counter is 0 if the block stopped before the raw
        // values, and the map is then emptied so that values of the previous decode do not show as
        // current.
        snapshot.ZelRawDict.truncate(rawEntries);

        // Comes after the raw block because it shows the board serial and the sensor id set there.
        parameters(r, d, result, snapshot.ParamDict);
        // Settings are taken only for a password result from 100 to 105, both ends included, and
        // only while the context does not say they were already refreshed. A result of 111, for
        // example, leaves them unset.
        if (!context.settingsRefreshed && passwordResult >= 100 && passwordResult <= 105)
            result.settings = settingsSnapshot(r, d);
        // The last step, so a snapshot is present only if every required step succeeded. After a
        // DecodeFailure the field stays empty, the reused maps are gone and the next decode starts
        // with new ones.
        result.snapshot = std::move(snapshot);
    } catch (const DecodeFailure& failure) {
        result.error = QString::fromUtf8(failure.what());
    }
}
