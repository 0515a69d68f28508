#include "Defines.h"

const QStringList Defines::outputValues = {"Hs", "Hi",  "WIs",         "WIi",     "Density", "RelativeDensity",
                                           "Z",  "AFR", "MN",          "CO2",     "H2",      "N2",
                                           "O2", "H2S", "Temperature", "Pressure"};
const std::array<int, 16> Defines::unitsVal = {0, 0, 0, 0, 2, 5, 5, 6, 5, 4, 4, 4, 4, 9, 3, 1};
const std::array<int, 16> Defines::outputDecimalPrint = {3, 3, 3, 3, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2};

const QStringList Defines::outputValuesVal = {"Hs",
                                              "Hi",
                                              "WIs",
                                              "WIi",
                                              "Density",
                                              "RelativeDensity",
                                              "Z",
                                              "AFR",
                                              "MN",
                                              "CO2",
                                              "H2",
                                              "N2",
                                              "NormalizedViscosity",
                                              "NormalizedThermalConductivity",
                                              "Temperature",
                                              "Pressure",
                                              "Time constant",
                                              "Transfer"};

const std::array<std::array<QString, 10>, 4> Defines::units = {{
    {"MJ/m³", "mbar", "kg/m³", "°C", "mol %", "", "m³", "vol %", "%", "ppm"},
    {"KWh/m³", "mbar", "kg/m³", "°C", "mol %", "", "m³", "vol %", "%", "ppm"},
    {"Btu(IT)/scf", "psi", "lb/scf", "°F", "mol %", "", "m³", "vol %", "%", "ppm"},
    {"Therm(U.S)/scf", "psi", "lb/scf", "°F", "mol %", "", "m³", "vol %", "%", "ppm"},
}};

const QStringList Defines::outputParams = {"ReferenceConditions",
                                           "ViscositySensorID",
                                           "TCDSensorID",
                                           "Status1Register",
                                           "Status2Register",
                                           "QuillonNimboTime",
                                           "QuillonNimboDate",
                                           "4mAEquivalent",
                                           "20mAEquivalent",
                                           "4mACalibrationCounter",
                                           "20mACalibrationCounter",
                                           "4-20mAOutputParameter",
                                           "ModbusMovingAverage",
                                           "ModbusMovingAverageCount",
                                           "4-20mAMovingAverage",
                                           "4-20mAMovingAverageCount",
                                           "CorrelativeModel",
                                           "FirmwareVersion",
                                           "QuillonNimboSerialNumber",
                                           "NimboBoardSerial",
                                           "QuillonNimboModbusAddress",
                                           "QuillonNimboHardwareModel",
                                           "MNModel"};

const QStringList Defines::zelRawValues = {"baselineAll",  "baselineMin", "baselineMax", "abSum",   "bbSum", "dpMin",
                                           "hsToDPMin",    "dpMax",       "csToDPMax",   "rhp",     "dhp",   "dacStart",
                                           "heatDuration", "dpHeatLast",  "hybAt1",      "normTau", "r2"};

const QStringList Defines::analogOutputValues = {"Hs", "Hi",  "WIs",         "WIi",      "Density", "RelativeDensity",
                                                 "Z",  "AFR", "SAFR",        "MN",       "CO2",     "H2",
                                                 "O2", "H2S", "Temperature", "Pressure", "N2"};

const QStringList Defines::refCond = {"0°C/0°C, 1013.25 mbar",   "15°C/0°C, 1013.25 mbar",  "25°C/0°C, 1013.25 mbar",
                                      "15°C/15°C, 1013.25 mbar", "20°C/20°C, 1013.25 mbar", "25°C/20°C, 1013.25 mbar",
                                      "60°F/14.696 psi",         "60°F/14.65 psi",          "60°F/14.73 psi",
                                      "60°F/15.025 psi"};

const QStringList Defines::methane_number = {"MNISO", "MNEN 16726:2015"};
const QStringList Defines::hardwareModels = {"Mix00", "Mix06", "Mix07", "Mix35"};
const QStringList Defines::averageTypes2 = {"Disabled", "Enabled", "Hourly"};

const QStringList Defines::models = {
    "Mix00", "Mix06", "Mix07", "Mix01", "Mix02", "Mix03", "Mix04", "Mix05", "Mix08", "Mix09",          "Mix10", "Mix11",
    "Mix12", "Mix13", "Mix14", "Mix15", "Mix16", "Mix17", "Mix18", "Mix19", "Mix20", "$HW_NAME$Mix21", "Mix22", "Mix23",
    "Mix24", "Mix25", "Mix26", "Mix27", "Mix28", "Mix29", "Mix30", "Mix31", "Mix32", "Mix33",          "Mix34"};

const QString Defines::font = "Century Gothic";
const std::array<QString, 4> Defines::colors = {"#112233", "#28D791", "#2A4485", "#C82208"};

QString Defines::unitText(int unitCode, int valuePosition)
{
    if (unitCode < 1 || unitCode > 4 || valuePosition < 0 || valuePosition >= int(unitsVal.size()))
        return {};
    return units[unitCode - 1][unitsVal[valuePosition]];
}
