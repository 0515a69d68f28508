#include "ConfigurationDraft.h"

#include "Defines.h"
#include "Language.h"
#include "ModbusAddress.h"
#include "NumberText.h"
#include "PlaceholderText.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

using Field = ConfigurationDraft::Field;

const QStringList ConfigurationDraft::referenceConditionCodes = {
    "[0:0]",   "[15:0]",      "[25:0]",     "[15:15]",    "[20:20]",
    "[25:20]", "[60:14.696]", "[60:14.65]", "[60:14.73]", "[60:15.025]"};

namespace {
constexpr int firstFirmwareWithSystemSerial = 404;
constexpr unsigned modelLockFlag = 0x0002;

Language& language() { return Language::instance(); }
QString translated(const char* keyword) { return language().translate(QString::fromLatin1(keyword)); }
QString translated(const char* keyword, const QStringList& values)
{
    return PlaceholderText::fill(translated(keyword), values);
}

QString quoted(const QString& text) { return '"' + text + '"'; }

// The models a device offers: three always, then those its availability digits (from the fourth
// on) and its custom-model pairs add, in that order.
QStringList offeredModels(const QString& available, const QString& custom)
{
    static const QString hydrogenBlend = QStringLiteral("$HW_NAME$Mix21");
    QStringList models = Defines::models.mid(0, 3);
    for (const QChar digit : available.mid(3))
        if (QString("1234589").contains(digit))
            models.append("Mix0" + QString(digit));
    if (custom.size() < 2)
        return models;
    for (qsizetype at = 0; at < custom.size(); at += 2) {
        const QString group = custom.mid(at, 2);
        bool number = false;
        const int value = group.size() == 2 ? group.toInt(&number) : -1;
        if (!number)
            continue;
        if (value >= 10 && value <= 19) {
            models.append("Mix" + group);
        } else if (value == 21) {
            models.append(hydrogenBlend);
        } else if (value == 28 || value == 29 || value == 33 || value == 34) {
            models.append("Mix" + group);
        } else if (value == 30) {
            // These replace the base model: Mix00 (or what stands first) is no longer offered.
            models << hydrogenBlend << "Mix30";
            models.removeFirst();
        } else if (value == 31 || value == 32) {
            models << "Mix31"
                   << "Mix32";
            models.removeFirst();
        }
    }
    return models;
}

// Digits only, no sign or exponent; no value for anything else. Beyond 64 bits is still a number,
// just far too large.
std::optional<unsigned long long> wholeNumber(const QString& text)
{
    static const QRegularExpression digits("^[0-9]+$");
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const unsigned long long value = trimmed.toULongLong(&ok);
    return ok ? value : std::numeric_limits<unsigned long long>::max();
}

// A 4 mA or 20 mA value as the device takes it: 0 to 1000000, at most five decimals, no exponent.
bool analogBoundInRange(const QString& text)
{
    static const QRegularExpression decimal("^([0-9]+(\\.[0-9]{0,5})?|\\.[0-9]{1,5})$");
    const QString trimmed = text.trimmed();
    return decimal.match(trimmed).hasMatch() && trimmed.toDouble() <= ConfigurationDraft::highestAnalogBound;
}

std::optional<double> realOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<long long> integerOf(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

using Values = ConfigurationDraft::Values;

// The two moving averages, each a state and a count.
struct Average {
    Field state;
    Field count;
    const char* title;
    int Values::*checked;
    QString Values::*countText;
    std::optional<long long> Configuration::*stateValue;
    std::optional<long long> Configuration::*countValue;
};
const std::array<Average, 2> averages{{
    {Field::modbusAverage, Field::modbusAverageCount, "ModbusMA", &Values::modbusAverage, &Values::modbusAverageCount,
     &Configuration::moving_avg_modbus, &Configuration::moving_avg_number_modbus},
    {Field::analogAverage, Field::analogAverageCount, "AnalogMA", &Values::analogAverage, &Values::analogAverageCount,
     &Configuration::moving_avg_analog, &Configuration::moving_avg_number_analog},
}};
}  // namespace

ConfigurationDraft::ConfigurationDraft() : models_(Defines::models.mid(0, 3)) { }

QString ConfigurationDraft::title(Field field)
{
    switch (field) {
    case Field::compositionRange: return translated("CorrelativeModel");
    case Field::mnModel: return translated("MethaneNumber");
    case Field::referenceCondition: return translated("MeteringReferenceConditions");
    case Field::unit: return translated("Units");
    case Field::modbusAddress: return translated("SetRTUAddress");
    case Field::avgGranularity: return translated("SetAvgGranularity");
    case Field::modbusAverage:
    case Field::modbusAverageCount: return translated("ModbusMA");
    case Field::analogAverage:
    case Field::analogAverageCount: return translated("AnalogMA");
    case Field::analogOutput: return translated("4-20mAOutputParameter");
    case Field::analogMin: return translated("4mA");
    case Field::analogMax: return translated("20mA");
    case Field::systemSerial: return translated("SetSystemSerial");
    }
    return {};
}

long long ConfigurationDraft::compositionRangeCode(const QString& model_text)
{
    // The form shows the models in its own order; the device numbers them by the keyword's number.
    for (const QString& keyword : Defines::models)
        if (language().translate(keyword) == model_text)
            return keyword.right(2).toLongLong();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Read-back

void ConfigurationDraft::confirm(Field field)
{
    confirmed_.insert(field);
    notRead_.erase(field);
}

bool ConfigurationDraft::edited(Field field)
{
    const bool wasNotRead = notRead_.count(field) > 0;
    confirm(field);
    return wasNotRead;
}

void ConfigurationDraft::forgetDevice() { confirmed_.clear(); }

std::vector<ConfigurationDraft::UnavailableModel> ConfigurationDraft::unavailableModels() const
{
    const QString& marks = availableModelsText_;
    std::vector<UnavailableModel> unavailable;
    if (marks.size() < 3)
        return unavailable;
    const auto mark = [&](const QString& keyword, const char* text) {
        const int index = int(models_.indexOf(keyword));
        if (index >= 0)
            unavailable.push_back({index, text ? translated(text) : QString()});
    };
    if (marks.size() >= 4 && marks[0] != '1')
        mark("Mix00", nullptr);
    if (marks[1] != '1')
        mark("Mix06", "InfoH2NotAvailable");
    if (marks[2] != '1')
        mark("Mix07", "InfoCO2NotAvailable");
    return unavailable;
}

ConfigurationDraft::ReadBack ConfigurationDraft::read(const SettingsSnapshot& settings)
{
    // Only what this read-back fills in belongs to this device.
    forgetDevice();
    notRead_.clear();
    ReadBack shown;
    struct Step {
        std::function<std::optional<QString>()> run;
        std::vector<Field> fields;  // what stays unfilled when the step cannot be carried out
    };
    const std::vector<Step> steps{
        {[&]() -> std::optional<QString> {
             bool ok = false;
             const int firmware = settings.fv_str.toInt(&ok);
             if (!ok)
                 return QString("the firmware version %1 is not a number").arg(quoted(settings.fv_str));
             shown.hideSystemSerial = firmware < firstFirmwareWithSystemSerial;
             return std::nullopt;
         },
         {}},
        {[&]() -> std::optional<QString> {
             const QString available = QString::number(settings.available_models);
             models_ = offeredModels(available, QString::number(settings.custom_models));
             availableModelsText_.clear();
             shown.models = models_;
             // The device's lock applies whatever else the read-back finds: a locked model must
             // not become choosable because the list could not be shown completely.
             shown.modelsLocked = settings.flags1 & modelLockFlag;
             if (available.size() < 3)
                 return QString("the available-models code %1 has fewer than three digits").arg(available);
             availableModelsText_ = available;
             // Compared with the model names, not the shown texts: an unavailable model is still found.
             const int index = int(language().translate(models_).indexOf(settings.correlative_model));
             if (index < 0)
                 return QString("the correlative model %1 is not among the offered models")
                     .arg(quoted(settings.correlative_model));
             shown.model = index;
             confirm(Field::compositionRange);
             return std::nullopt;
         },
         {Field::compositionRange}},
        {[&]() -> std::optional<QString> {
             const int index = int(Defines::methane_number.indexOf(settings.mn_model));
             if (index < 0)
                 return QString("the methane-number model %1 is not known").arg(quoted(settings.mn_model));
             shown.mnModel = index;
             confirm(Field::mnModel);
             return std::nullopt;
         },
         {Field::mnModel}},
        {[&]() -> std::optional<QString> {
             const int index = int(referenceConditionCodes.indexOf(settings.reference_condition));
             if (index < 0)
                 return QString("the reference conditions %1 are not known").arg(quoted(settings.reference_condition));
             shown.referenceCondition = index;
             confirm(Field::referenceCondition);
             return std::nullopt;
         },
         {Field::referenceCondition}},
        {[&]() -> std::optional<QString> {
             const long long index = settings.measurement_unit - 1;
             if (index < 0 || index >= static_cast<long long>(Defines::units.size()))
                 return QString("the unit code %1 is not known").arg(settings.measurement_unit);
             shown.unit = int(index);
             confirm(Field::unit);
             return std::nullopt;
         },
         {Field::unit}},
        {[&]() -> std::optional<QString> {
             shown.modbusAddress = settings.Nimbo_modbus_addr;
             confirm(Field::modbusAddress);
             shown.avgGranularity = QString::number(settings.avg_granularity);
             confirm(Field::avgGranularity);
             return std::nullopt;
         },
         {}},
        {[&]() -> std::optional<QString> {
             const int index =
                 int(QStringList{translated("Disabled"), translated("Enabled")}.indexOf(settings.mov_avg_Modbus));
             if (index < 0)
                 return QString("the Modbus moving average %1 cannot be shown").arg(quoted(settings.mov_avg_Modbus));
             shown.modbusAverage = index;
             confirm(Field::modbusAverage);
             shown.modbusAverageCount = QString::number(settings.mov_avg_Modbus_count);
             confirm(Field::modbusAverageCount);
             return std::nullopt;
         },
         {Field::modbusAverage, Field::modbusAverageCount}},
        {[&]() -> std::optional<QString> {
             const int index =
                 int(QStringList{translated("Disabled"), translated("Enabled")}.indexOf(settings.mov_avg_analog));
             if (index < 0)
                 return QString("the 4-20 mA moving average %1 cannot be shown").arg(quoted(settings.mov_avg_analog));
             shown.analogAverage = index;
             confirm(Field::analogAverage);
             shown.analogAverageCount = QString::number(settings.mov_avg_analog_count);
             confirm(Field::analogAverageCount);
             return std::nullopt;
         },
         {Field::analogAverage, Field::analogAverageCount}},
        {[&]() -> std::optional<QString> {
             const int index = int(language().translate(Defines::analogOutputValues).indexOf(settings.analog_output));
             if (index < 0)
                 return QString("the 4-20 mA output parameter \"%1\" is not in the list").arg(settings.analog_output);
             shown.analogOutput = index;
             confirm(Field::analogOutput);
             shown.analogMin = NumberText::text(settings.analog_min);
             shown.analogMax = NumberText::text(settings.analog_max);
             confirm(Field::analogMin);
             confirm(Field::analogMax);
             return std::nullopt;
         },
         {Field::analogOutput, Field::analogMin, Field::analogMax}},
        {[&]() -> std::optional<QString> {
             shown.minDAC = QString::number(settings.min_DAC);
             shown.maxDAC = QString::number(settings.max_DAC);
             return std::nullopt;
         },
         {}},
        {[&]() -> std::optional<QString> {
             shown.systemSerial = settings.Nimbo_serial_ID_str;
             confirm(Field::systemSerial);
             return std::nullopt;
         },
         {}},
    };
    // A step that cannot be carried out costs only its own fields: the others still show the
    // device, and the form says which are not its values.
    for (const Step& step : steps) {
        const auto error = step.run();
        if (!error)
            continue;
        shown.problems.append(*error);
        for (const Field field : step.fields)
            notRead_[field] = *error;
    }
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Apply

ConfigurationDraft::Check ConfigurationDraft::check(const Values& values)
{
    Check result;
    std::vector<Field> withheld;
    // A field the user cannot change here must not hold the rest back for good: its value is left
    // out instead.
    const auto outside = [&](Field field, const QString& message) {
        result.printed.append(message);
        if (values.locked.count(field))
            withheld.push_back(field);
        else
            result.refusal.append(message);
    };
    if (isConfirmed(Field::modbusAddress)) {
        bool number = false;
        const int address = values.modbusAddress.trimmed().toInt(&number);
        if (!number)
            outside(Field::modbusAddress, translated("ErrModbusNotNumber"));
        else if (!ModbusAddress::isDeviceAddress(address))
            outside(Field::modbusAddress, translated("ErrModbusRange", {QString::number(address)}));
    }
    if (isConfirmed(Field::avgGranularity)) {
        const auto seconds = wholeNumber(values.avgGranularity);
        if (!seconds || *seconds < lowestGranularity || *seconds > highestGranularity)
            outside(Field::avgGranularity, translated("ErrAvgGranularityRange", {values.avgGranularity}));
    }
    for (const Average& average : averages) {
        const auto count = wholeNumber(values.*average.countText);
        if (isConfirmed(average.count) && (!count || *count > highestCount))
            outside(average.count, translated("ErrMovingAverageCount", {translated(average.title)}));
    }
    if (isConfirmed(Field::systemSerial)) {
        const auto serial = wholeNumber(values.systemSerial);
        if (!serial || *serial > highestSystemSerial)
            outside(Field::systemSerial, translated("ErrSystemSerialRange", {values.systemSerial}));
    }
    if (values.customBounds) {
        for (const auto& [field, text] :
             {std::pair{Field::analogMin, values.analogMin}, std::pair{Field::analogMax, values.analogMax}})
            if (isConfirmed(field) && !analogBoundInRange(text))
                outside(field, translated("ErrAnalogBoundRange", {title(field), text}));
    }
    if (result.refused()) {
        result.printed.append(translated("ErrApplyRefused"));
        result.refusal.append(translated("ErrApplyRefused"));
        return result;
    }
    for (const Field field : withheld)
        confirmed_.erase(field);
    return result;
}

ConfigurationDraft::Writes ConfigurationDraft::writes(const Values& values) const
{
    Writes result;
    Configuration& c = result.configuration;

    if (isConfirmed(Field::mnModel))
        c.mn_model = values.mnModel;
    else
        result.leftOut.append(title(Field::mnModel));

    // By model name rather than the shown text: an unavailable model shows a note instead.
    if (isConfirmed(Field::compositionRange) && values.model >= 0 && values.model < models_.size())
        c.composition_range = compositionRangeCode(language().translate(models_[values.model]));
    else
        result.leftOut.append(title(Field::compositionRange));

    if (isConfirmed(Field::referenceCondition))
        c.reference_condition = values.referenceCondition + 1;
    else
        result.leftOut.append(title(Field::referenceCondition));
    if (isConfirmed(Field::unit))
        c.unit = values.unit + 1;
    else
        result.leftOut.append(title(Field::unit));

    if (!isConfirmed(Field::modbusAddress)) {
        result.leftOut.append(title(Field::modbusAddress));
    } else {
        bool number = false;
        const int address = values.modbusAddress.trimmed().toInt(&number);
        if (!number)
            result.printed.append(translated("ErrModbusNotNumber"));
        else if (!ModbusAddress::isDeviceAddress(address))
            result.printed.append(translated("ErrModbusRange", {QString::number(address)}));
        else
            c.modbus_address = address;
    }

    if (!isConfirmed(Field::avgGranularity)) {
        result.leftOut.append(title(Field::avgGranularity));
    } else {
        bool number = false;
        const int seconds = values.avgGranularity.toInt(&number);
        if (number)
            c.avg_granularity = seconds;
    }

    for (const Average& average : averages) {
        const auto count = integerOf(values.*average.countText);
        if (isConfirmed(average.count) && !count) {
            // Switched on without a count would average over whatever the device had: neither goes.
            result.printed.append(translated("ErrMovingAverageCount", {translated(average.title)}));
            continue;
        }
        if (isConfirmed(average.state))
            c.*average.stateValue = values.*average.checked;
        if (isConfirmed(average.count))
            c.*average.countValue = *count;
        if (!isConfirmed(average.state) || !isConfirmed(average.count))
            result.leftOut.append(translated(average.title));
    }

    if (isConfirmed(Field::analogOutput)) {
        const int index = values.analogOutput;
        c.analog_output = index >= 0 && index < int(analogOutputCodes.size()) ? analogOutputCodes[size_t(index)]
                                                                              : analogOutputCodes[0];
    } else {
        result.leftOut.append(title(Field::analogOutput));
    }
    // The two values make one range: one that cannot go keeps the other back too.
    if (values.customBounds) {
        if (!isConfirmed(Field::analogMin) || !isConfirmed(Field::analogMax)) {
            for (const Field field : {Field::analogMin, Field::analogMax})
                if (!isConfirmed(field))
                    result.leftOut.append(title(field));
        } else {
            const auto low = realOf(values.analogMin);
            const auto high = realOf(values.analogMax);
            if (low && high) {
                c.custom_analog_min = low;
                c.custom_analog_max = high;
            } else {
                result.printed.append(translated("ErrAnalogBounds"));
            }
        }
    }

    if (!isConfirmed(Field::systemSerial)) {
        result.leftOut.append(title(Field::systemSerial));
    } else {
        bool number = false;
        const long long serial = values.systemSerial.toLongLong(&number);
        if (number && serial >= 0 && serial <= static_cast<long long>(highestSystemSerial))
            c.system_serial = serial;
    }

    if (!result.leftOut.isEmpty())
        result.printed.append(translated("WarnFieldsLeftOut", {result.leftOut.join(", ")}));
    return result;
}
