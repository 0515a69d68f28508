#include "AnalogMinMax.h"

#include "CsvReader.h"
#include "Defines.h"

#include <cmath>

const QStringList AnalogMinMax::outputValues = {
    "HHV", "LHV", "WI", "netWI", "Density", "Relative_Density", "Compressibility", "AFR", "MN",
    "CO2", "H2",  "N2", "O2",    "H2S",     "Temperature",      "Pressure"};

// Slots as in Defines::units: energy, pressure, density, temperature, mole fraction,
// dimensionless, air volume, and three the outputs do not use.
const std::array<std::array<QString, 10>, 4> AnalogMinMax::outputUnits = {{
    {"MJ/m3", "mbar", "kg/m3", "degC", "_", "_", "m³", "_", "_", "ppm"},
    {"kWh/m3", "mbar", "kg/m3", "degC", "_", "_", "m³", "_", "_", "ppm"},
    {"BTU(IT)/scf", "psi", "lb/scf", "degF", "_", "_", "m³", "_", "_", "ppm"},
    {"therm(U.S)/scf", "psi", "lb/scf", "degF", "_", "_", "m³", "_", "_", "ppm"},
}};

const std::vector<std::pair<QString, QString>> AnalogMinMax::refConditions = {
    {"[0:0]", "00/00"},         {"[15:0]", "15/00"},          {"[25:0]", "25/00"},          {"[15:15]", "15/15"},
    {"[20:20]", "20/20"},       {"[25:20]", "25/20"},         {"[60:14.696]", "60/14.696"}, {"[60:14.65]", "60/14.65"},
    {"[60:14.73]", "60/14.73"}, {"[60:15.025]", "60/15.025"},
};

bool AnalogMinMax::read_analog_min_max_csv(const QString& path, QString* error)
{
    // UTF-8, so the air unit "m³" reads the same on every platform.
    return CsvReader::readFile(path, analog_min_max, error, ';');
}

QString AnalogMinMax::rangeName(const QString& key)
{
    const qsizetype position = Defines::outputValues.indexOf(key);
    return position < 0 ? QString() : outputValues.value(position);
}

QString AnalogMinMax::unitText(const QString& key, int unitCode)
{
    const qsizetype position = Defines::outputValues.indexOf(key);
    if (position < 0 || unitCode < 1 || unitCode > 4)
        return {};
    return outputUnits[size_t(unitCode - 1)][size_t(Defines::unitsVal[size_t(position)])];
}

QString AnalogMinMax::referenceText(const QString& deviceText)
{
    for (const auto& [device, table] : refConditions) {
        if (device == deviceText)
            return table;
    }
    return {};
}

std::optional<AnalogMinMax::Range> AnalogMinMax::find(const QString& key, const QString& deviceReference,
                                                      int unitCode) const
{
    const QString name = rangeName(key);
    const QString unit = unitText(key, unitCode);
    const QString reference = referenceText(deviceReference);
    if (name.isEmpty() || unit.isEmpty() || reference.isEmpty())
        return std::nullopt;
    for (const QStringList& row : analog_min_max) {
        if (row.size() < 5 || row[0] != name || row[1] != reference || row[2] != unit)
            continue;
        bool minOk = false, maxOk = false;
        const Range range{row[3].trimmed().toDouble(&minOk), row[4].trimmed().toDouble(&maxOk)};
        // A broken row must not give an empty or endless axis; a later row may still serve.
        if (minOk && maxOk && std::isfinite(range.min) && std::isfinite(range.max) && range.min < range.max)
            return range;
    }
    return std::nullopt;
}
