#include "LogText.h"

#include "Defines.h"
#include "NumberText.h"

const QStringList LogText::outputParamsLog = {"ReferenceConditions",
                                              "QuillonNimboSerialNumber",
                                              "Status1Register",
                                              "Status2Register",
                                              "ModbusMovingAverage",
                                              "ModbusMovingAverageCount",
                                              "Unit",
                                              "CorrelativeModel",
                                              "FirmwareVersion",
                                              "QuillonNimboHardwareModel",
                                              "MNModel"};

const QStringList LogText::log_outputValuesVal = {
    "CO2",     "NormalizedViscosity", "NormalizedThermalConductivity", "Temperature", "Pressure", "Time constant",
    "Transfer"};

QString LogText::field(const SnapshotValue& value, bool comma_period, bool keepDots)
{
    QString text;
    if (const double* real = std::get_if<double>(&value))
        text = NumberText::text(*real);
    else if (const long long* integer = std::get_if<long long>(&value))
        text = QString::number(*integer);
    else
        text = std::get<QString>(value);
    if (std::holds_alternative<QString>(value))
        text.replace(separator(comma_period), u' ');
    if (!comma_period && !keepDots)
        text.replace(u'.', u',');
    return text;
}

namespace {

QString joined(const SnapshotMap& map, const QStringList& names, bool comma_period, const QString& keepDotsName = {})
{
    QString line;
    bool first = true;
    for (const QString& name : names) {
        const SnapshotValue* value = map.find(name);
        if (!value)
            continue;
        if (!first)
            line += LogText::separator(comma_period);
        line += LogText::field(*value, comma_period, name == keepDotsName);
        first = false;
    }
    return line;
}

QString semicolons(QString text, bool comma_period)
{
    if (!comma_period)
        text.replace(u',', u';');
    return text;
}

}  // namespace

QString LogText::getValueFromDict(const SnapshotMap& map, bool comma_period, bool validation_running, bool values)
{
    if (values)
        return joined(map, validation_running ? log_outputValuesVal : Defines::outputValues, comma_period);
    return joined(map, outputParamsLog, comma_period, QStringLiteral("FirmwareVersion"));
}

QString LogText::getZelRawFromDict(const SnapshotMap& map, bool comma_period)
{
    return joined(map, Defines::zelRawValues, comma_period);
}

QString LogText::headerLine(bool comma_period, bool validation_running, const Translate& translate)
{
    const QString separatorAndBlank = QString(separator(comma_period)) + u' ';
    const QString time = semicolons(translate("LogTimeFormatComma"), comma_period);
    const QString values = semicolons(
        translate(validation_running ? "OutputValueStringCommaValidation" : "OutputValueStringComma"), comma_period);
    const QString parameters = semicolons(
        translate(validation_running ? "OutputParamStringCommaValidation" : "OutputParamStringComma"), comma_period);
    return time + separatorAndBlank + values + separatorAndBlank + parameters + separatorAndBlank;
}

QString LogText::rawHeaderLine(bool comma_period, const Translate& translate)
{
    return semicolons(translate("LogTimeFormatComma"), comma_period) + separator(comma_period) + u' '
           + semicolons(translate("OutputZelRawString"), comma_period);
}

bool LogText::periodEnds(int granularity, const QString& time)
{
    const qsizetype lastColon = time.lastIndexOf(u':');
    const QString seconds = time.right(2);
    const QString minutesText = lastColon >= 2 ? time.mid(lastColon - 2, 2) : QString();
    bool ok = false;
    const int minutes = minutesText.toInt(&ok);
    const bool fullMinute = seconds == QLatin1String("00");
    switch (granularity) {
    case 1: return true;
    case 60: return fullMinute;
    case 120:
    case 180:
    case 300:
    case 600:
    case 900:
    case 1800: return fullMinute && ok && minutes % (granularity / 60) == 0;
    case 3600: return fullMinute && minutesText == QLatin1String("00");
    default: return false;
    }
}
