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

const QStringList MeasurementDecoder::swapAnalogOutputValues = {
    "WIs", "Hs", "Hi", "Density", "RelativeDensity", "Z",        "AFR", "SAFR", "MN", "WIi",
    "CO2", "H2", "O2", "H2S",     "Temperature",     "Pressure", "N2"};

const QStringList MeasurementDecoder::compositionRange = {
    "Mix00", "Mix01", "Mix02", "Mix03", "Mix04", "Mix05", "Mix06", "Mix07", "Mix08", "Mix09",          "Mix10", "Mix11",
    "Mix12", "Mix13", "Mix14", "Mix15", "Mix16", "Mix17", "Mix18", "Mix19", "Mix20", "$HW_NAME$Mix21", "Mix22", "Mix23",
    "Mix24", "Mix25", "Mix26", "Mix27", "Mix28", "Mix29", "Mix30", "Mix31", "Mix32", "Mix33",          "Mix34"};

namespace {

// A value made from registers that seldom change (status words, serial number, sensor ID, the
// 4-20 mA bounds), kept with the words it came from. Each call site keeps one per thread, so a
// poll formats only what changed since the previous poll, mostly the clock and the measured values.
template <typename Words, typename Value>
class Kept {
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

// Stops the decode: the poll keeps the previous snapshot.
class DecodeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registers {
public:
    explicit Registers(const RegisterImage& image) : r(image) { }
    uint16_t u16(int address) const { return r[size_t(address)]; }
    double real(int address) const { return FloatUtility::bits16_to_float(r[size_t(address)], r[size_t(address) + 1]); }
    uint32_t uint32(int address) const
    {
        return FloatUtility::bits16_to_ulong(r[size_t(address)], r[size_t(address) + 1]);
    }

    // A code used as an index into a table of `size` entries.
    int code(int address, qsizetype size, const char* what) const
    {
        const int value = u16(address);
        if (value >= size)
            throw DecodeFailure(std::string(what) + ": register " + std::to_string(address) + " holds "
                                + std::to_string(value) + ", outside its table");
        return value;
    }

    // Integer part of a real; a value with no integer (NaN, infinity, beyond 64 bits) stops the decode.
    long long integerPart(int address, const char* what) const
    {
        const double value = std::trunc(real(address));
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
        const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        std::array<char, 64> reversed;
        size_t count = 0;
        do {
            reversed[count++] = digits[value % base];
            value /= base;
        } while (value != 0);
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
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 0);
        return add(std::string_view(text.data(), size_t(end.ptr - text.data())));
    }
    size_t size() const { return length_; }
    std::string_view view() const { return std::string_view(buffer_.data(), length_); }
    QString text() const { return QString::fromLatin1(buffer_.data(), qsizetype(length_)); }

private:
    std::array<char, 64> buffer_;  // the longest text, a serial beyond 1e38, takes 40
    size_t length_ = 0;
};

// Register of each entry of a value set, -1 for O2 and H2S, which this sensor does not measure.
std::vector<int> measuredAddresses(const QStringList& keys)
{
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
        result.push_back(found == addresses.end() ? -1 : found->second);
    }
    return result;
}

// The registers of a value set, matched to its keys once rather than by name on every decode.
const std::vector<int>& valueAddresses(bool validation)
{
    static const std::vector<int> normal = measuredAddresses(Defines::outputValues);
    static const std::vector<int> withValidation = measuredAddresses(Defines::outputValuesVal);
    return validation ? withValidation : normal;
}

}  // namespace

QString MeasurementDecoder::statusText(uint16_t word)
{
    return TextBuffer().add("0b").number(word, 16, 2).add(" - 0x").number(word, 4, 16, true).text();
}

QString MeasurementDecoder::referenceText(double t1, double t2) { return QString::asprintf("[%g:%g]", t1, t2); }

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

QString MeasurementDecoder::sensorIdText(const uint16_t* words)
{
    TextBuffer text;
    text.add("0x");
    for (int i = 0; i < 5; ++i)
        text.number(words[i], 4, 16);
    return text.number(words[5] >> 8, 2, 16).text();  // 22 digits: the first two of the sixth word
}

DecoderTexts DecoderTexts::translated(const Translate& translate)
{
    DecoderTexts texts;
    for (const QString& keyword : MeasurementDecoder::swapAnalogOutputValues)
        texts.analogOutputs.append(translate(keyword));
    for (const QString& keyword : Defines::averageTypes2)
        texts.averageTypes.append(translate(keyword));
    for (size_t model = 0; model < texts.correlativeModels.size(); ++model) {
        for (QString keyword : MeasurementDecoder::compositionRange) {
            keyword.replace("$HW_NAME$", Defines::hardwareModels[qsizetype(model)]);
            texts.correlativeModels[model].append(translate(keyword));
        }
    }
    for (const QString& keyword : Defines::hardwareModels)
        texts.hardwareModels.append(translate(keyword));
    return texts;
}

const DecoderTexts& DecoderTextCache::texts(LanguageKey key, const Translate& translate)
{
    if (key_ != key) {
        texts_ = DecoderTexts::translated(translate);
        key_ = key;
    }
    return texts_;
}

DecodeResult MeasurementDecoder::decode(const RegisterImage& image, bool validation, const DecodeContext& context)
{
    DecodeResult result;
    decode(image, validation, context, result);
    return result;
}

void MeasurementDecoder::decode(const RegisterImage& image, bool validation, const DecodeContext& context,
                                DecodeResult& result)
{
    const auto translate = [&context](const QString& keyword) {
        return context.translate ? context.translate(keyword) : keyword;
    };
    const Registers r(image);
    // The maps of the previous decode are refilled in place; everything else starts afresh.
    MeasurementSnapshot snapshot = result.snapshot ? std::move(*result.snapshot) : MeasurementSnapshot{};
    result = DecodeResult{};
    try {
        const QStringList& valueKeys = validation ? Defines::outputValuesVal : Defines::outputValues;
        const std::vector<int>& addresses = valueAddresses(validation);
        for (size_t i = 0; i < addresses.size(); ++i) {
            const int address = addresses[i];
            snapshot.DataDict.assign(i, valueKeys[qsizetype(i)], address < 0 ? -1.0 : r.real(address));
        }
        snapshot.DataDict.truncate(addresses.size());

        const QString timeText = TextBuffer()
                                     .number(r.u16(RegisterMap::time), 2)
                                     .add(':')
                                     .number(r.u16(RegisterMap::time + 1), 2)
                                     .add(':')
                                     .number(r.u16(RegisterMap::time + 2), 2)
                                     .text();
        thread_local Kept<std::array<uint16_t, 3>, QString> keptDate;
        const QString dateText =
            keptDate.get({r.u16(RegisterMap::date), r.u16(RegisterMap::date + 1), r.u16(RegisterMap::date + 2)}, [&r] {
                return TextBuffer()
                    .number(r.u16(RegisterMap::date))
                    .add('.')
                    .number(r.u16(RegisterMap::date + 1), 2)
                    .add('.')
                    .number(r.u16(RegisterMap::date + 2), 2)
                    .text();
            });
        struct FirmwareTexts {
            QString version;      // the register's digits, "404"
            SnapshotValue shown;  // "v4.0.4b12", or 0 for fewer than three digits
            bool firmware3 = false;
        };
        thread_local Kept<std::pair<uint16_t, uint16_t>, FirmwareTexts> keptFirmware;
        const FirmwareTexts& firmwareTexts =
            keptFirmware.get({r.u16(RegisterMap::firmwareVersion), r.u16(RegisterMap::firmwareBuild)}, [&r] {
                TextBuffer version;
                version.number(r.u16(RegisterMap::firmwareVersion));
                const std::string_view versionDigits = version.view();
                FirmwareTexts texts{version.text(), 0LL, versionDigits.front() == '3'};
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
            });
        const QString& fv_str = firmwareTexts.version;
        // Firmware 3.x reports the thermal-conductivity sensor ID beside the calibration flags.
        const bool firmware3 = firmwareTexts.firmware3;
        const auto sensorId = [&image](int address) {
            thread_local Kept<std::array<uint16_t, 6>, QString> kept;
            std::array<uint16_t, 6> words{};
            std::copy_n(image.data() + address, words.size(), words.begin());
            return kept.get(words, [&words] { return sensorIdText(words.data()); });
        };
        if (firmware3)
            result.tcId = sensorId(RegisterMap::tcdSensorIDFirmware3);

        const double serial = r.real(RegisterMap::serialNumber);
        if (!std::isfinite(serial))
            throw DecodeFailure("serial number: registers " + std::to_string(RegisterMap::serialNumber) + "-"
                                + std::to_string(RegisterMap::serialNumber + 1) + " hold no integer");
        thread_local Kept<uint32_t, QString> keptSerial;
        const QString serialNumber =
            keptSerial.get(r.uint32(RegisterMap::serialNumber), [serial] { return serialText(serial); });
        result.serialNumber = serialNumber;

        thread_local Kept<uint16_t, QString> keptAddress;
        const QString modbusAddress = keptAddress.get(r.u16(RegisterMap::deviceModbusAddress), [&r] {
            return TextBuffer().number(r.u16(RegisterMap::deviceModbusAddress)).text();
        });
        int model = r.u16(RegisterMap::hardwareModel);
        if (model < 1 || model > 4)
            model = 1;
        const QString& modelKeyword = Defines::hardwareModels[model - 1];
        const QString modelName = context.hardwareModelNames.size() == Defines::hardwareModels.size()
                                      ? context.hardwareModelNames[model - 1]
                                  : context.texts ? context.texts->hardwareModels[model - 1]
                                                  : translate(modelKeyword);
        result.hardwareKeyword = modelKeyword;
        const int passwordResult = r.u16(RegisterMap::passwordResult);
        result.passwordResult = passwordResult;
        uint64_t referenceWords = 0;
        for (int i = 0; i < 4; ++i)
            referenceWords = referenceWords << 16 | r.u16(RegisterMap::referenceConditions + i);
        thread_local Kept<uint64_t, QString> keptReference;
        const QString reference = keptReference.get(referenceWords, [&r] {
            return referenceText(r.real(RegisterMap::referenceConditions),
                                 r.real(RegisterMap::referenceConditions + 2));
        });
        thread_local Kept<uint16_t, QString> keptStatus1;
        thread_local Kept<uint16_t, QString> keptStatus2;
        const QString status1 =
            keptStatus1.get(r.u16(RegisterMap::status1), [&r] { return statusText(r.u16(RegisterMap::status1)); });
        const QString status2 =
            keptStatus2.get(r.u16(RegisterMap::status2), [&r] { return statusText(r.u16(RegisterMap::status2)); });

        DeviceFlags flags;
        flags.sensorBoosting = (r.u16(RegisterMap::status1) & 0x8000) != 0;
        flags.CO2Zeroed = (r.u16(RegisterMap::status2) & 0x2000) != 0;
        flags.CO2Spanned = (r.u16(RegisterMap::status2) & 0x4000) != 0;
        flags.CH4Zeroed = (r.u16(RegisterMap::CH4Calibration) & 0x0002) != 0;
        flags.CH4Spanned = (r.u16(RegisterMap::CH4Calibration) & 0x0004) != 0;
        result.flags = flags;

        thread_local Kept<uint32_t, double> keptAnalogMin;
        thread_local Kept<uint32_t, double> keptAnalogMax;
        const double analogMin = keptAnalogMin.get(
            r.uint32(RegisterMap::analogMin), [&r] { return NumberText::rounded(r.real(RegisterMap::analogMin), 5); });
        const double analogMax = keptAnalogMax.get(
            r.uint32(RegisterMap::analogMax), [&r] { return NumberText::rounded(r.real(RegisterMap::analogMax), 5); });
        const long long minDAC = r.u16(RegisterMap::minDAC);
        const long long maxDAC = r.u16(RegisterMap::maxDAC);
        // Code 0 wraps to the table's last entry, as the lookup always did.
        const int outputCode = r.u16(RegisterMap::analogOutput);
        if (outputCode > swapAnalogOutputValues.size())
            throw DecodeFailure("4-20mAOutputParameter: register " + std::to_string(RegisterMap::analogOutput)
                                + " holds " + std::to_string(outputCode) + ", outside its table");
        const int outputIndex = (outputCode + 16) % 17;
        const int movAvgModbusCode =
            r.code(RegisterMap::modbusMovingAverage, Defines::averageTypes2.size(), "ModbusMovingAverage");
        const int movAvgAnalogCode =
            r.code(RegisterMap::analogMovingAverage, Defines::averageTypes2.size(), "4-20mAMovingAverage");
        const int modelCode = r.code(RegisterMap::correlativeModel, compositionRange.size(), "CorrelativeModel");
        QString analogOutput;
        QString movAvgModbus;
        QString movAvgAnalog;
        QString correlativeModel;
        if (context.texts) {
            analogOutput = context.texts->analogOutputs[outputIndex];
            movAvgModbus = context.texts->averageTypes[movAvgModbusCode];
            movAvgAnalog = context.texts->averageTypes[movAvgAnalogCode];
            correlativeModel = context.texts->correlativeModels[size_t(model - 1)][modelCode];
        } else {
            analogOutput = translate(swapAnalogOutputValues[outputIndex]);
            movAvgModbus = translate(Defines::averageTypes2[movAvgModbusCode]);
            movAvgAnalog = translate(Defines::averageTypes2[movAvgAnalogCode]);
            QString modelKey = compositionRange[modelCode];
            // The hardware name of this very decode goes into the model keyword.
            modelKey.replace("$HW_NAME$", modelKeyword);
            correlativeModel = translate(modelKey);
        }
        const QString mnModel =
            Defines::methane_number[r.code(RegisterMap::mnModel, Defines::methane_number.size(), "MNModel")];
        const long long avgGranularity = r.integerPart(RegisterMap::avgGranularity, "avg_granularity");
        const long long availableModels = r.u16(RegisterMap::availableModels);
        const long long customModels = r.integerPart(RegisterMap::customModels, "custom_models");

        long long flags1 = 0;
        long long flags2 = 0;
        size_t rawEntries = 0;
        try {
            flags1 = r.u16(RegisterMap::flags1);
            flags2 = r.u16(RegisterMap::flags2);
            thread_local Kept<uint32_t, QString> keptBoard;
            result.boardId = keptBoard.get(r.uint32(RegisterMap::boardSerial), [&r] {
                return TextBuffer().number(r.uint32(RegisterMap::boardSerial)).text();
            });
            static const std::array<std::pair<int, bool>, 17> rawSources{{{RegisterMap::baselineAll, true},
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
            for (; rawEntries < rawSources.size(); ++rawEntries) {
                const auto [address, isReal] = rawSources[rawEntries];
                const QString& key = Defines::zelRawValues[qsizetype(rawEntries)];
                if (isReal)
                    snapshot.ZelRawDict.assign(rawEntries, key, r.real(address));
                else
                    snapshot.ZelRawDict.assign(rawEntries, key, (long long)r.u16(address));
            }
            if (!firmware3)
                result.tcId = sensorId(RegisterMap::tcdSensorID);
            result.inputs =
                std::array<double, 3>{r.real(RegisterMap::ExtH2WISReadBack), r.real(RegisterMap::ExtH2HHVReadBack),
                                      r.real(RegisterMap::ExtH2DenReadBack)};
        } catch (const std::exception& error) {
            result.warnings.append(QString::fromUtf8(error.what()));
        }
        snapshot.ZelRawDict.truncate(rawEntries);  // what a failure left of the raw values

        const QString tcId = result.tcId.value_or(QString());
        size_t parameters = 0;
        const auto parameter = [&snapshot, &parameters](const QString& key, SnapshotValue value) {
            snapshot.ParamDict.assign(parameters++, key, std::move(value));
        };
        parameter(QStringLiteral("ReferenceConditions"), reference);
        parameter(QStringLiteral("ViscositySensorID"), (long long)r.u16(RegisterMap::viscositySensorID));
        parameter(QStringLiteral("TCDSensorID"), tcId);
        parameter(QStringLiteral("Status1Register"), status1);
        parameter(QStringLiteral("Status2Register"), status2);
        parameter(QStringLiteral("QuillonNimboTime"), timeText);
        parameter(QStringLiteral("QuillonNimboDate"), dateText);
        parameter(QStringLiteral("4mAEquivalent"), analogMin);
        parameter(QStringLiteral("20mAEquivalent"), analogMax);
        parameter(QStringLiteral("4mACalibrationCounter"), minDAC);
        parameter(QStringLiteral("20mACalibrationCounter"), maxDAC);
        parameter(QStringLiteral("4-20mAOutputParameter"), analogOutput);
        parameter(QStringLiteral("ModbusMovingAverage"), movAvgModbus);
        parameter(QStringLiteral("ModbusMovingAverageCount"), (long long)r.u16(RegisterMap::modbusMovingAverageCount));
        parameter(QStringLiteral("4-20mAMovingAverage"), movAvgAnalog);
        parameter(QStringLiteral("4-20mAMovingAverageCount"), (long long)r.u16(RegisterMap::analogMovingAverageCount));
        parameter(QStringLiteral("CorrelativeModel"), correlativeModel);
        parameter(QStringLiteral("Unit"), (long long)r.u16(RegisterMap::unit));
        parameter(QStringLiteral("FirmwareVersion"), firmwareTexts.shown);
        parameter(QStringLiteral("QuillonNimboSerialNumber"), serialNumber);
        parameter(QStringLiteral("NimboBoardSerial"), result.boardId.value_or(QStringLiteral("0")));
        parameter(QStringLiteral("QuillonNimboModbusAddress"), modbusAddress);
        parameter(QStringLiteral("QuillonNimboHardwareModel"), modelName);
        parameter(QStringLiteral("MNModel"), mnModel);
        snapshot.ParamDict.truncate(parameters);

        if (!context.settingsRefreshed && passwordResult >= 100 && passwordResult <= 105) {
            result.settings = SettingsSnapshot{timeText,
                                               dateText,
                                               correlativeModel,
                                               reference,
                                               (long long)r.u16(RegisterMap::unit),
                                               modbusAddress,
                                               movAvgModbus,
                                               (long long)r.u16(RegisterMap::modbusMovingAverageCount),
                                               movAvgAnalog,
                                               (long long)r.u16(RegisterMap::analogMovingAverageCount),
                                               analogOutput,
                                               analogMin,
                                               analogMax,
                                               minDAC,
                                               maxDAC,
                                               availableModels,
                                               customModels,
                                               avgGranularity,
                                               mnModel,
                                               serialNumber,
                                               fv_str,
                                               flags1,
                                               flags2};
        }
        result.snapshot = std::move(snapshot);
    } catch (const DecodeFailure& failure) {
        result.error = QString::fromUtf8(failure.what());
    }
}
