/*
 * Checks how MeasurementDecoder turns a register image into named values. An image comes from
 * plausibleImage() or distinctImage(), a test changes some words, decodes it with a context from
 * context() or contextWithTexts(), and compares the result as text through flatten() or lines(),
 * or reads it directly. The table tests check chosen names per row, while decodesEveryRegister
 * compares a whole result with expectedFromRegisterMap(). Later tests cover state carried between
 * decodes: a reused DecodeResult, the values kept in DecoderTextCache, and when translations are
 * made again.
 */
#include "Defines.h"
#include "MeasurementDecoder.h"
#include "NumberText.h"
#include "RegisterImageBuilder.h"
#include "RegisterMap.h"

#include <QtTest>
#include <cmath>
#include <limits>

using Patches = QList<QPair<int, int>>;         // register, value
using Expect = QList<QPair<QString, QString>>;  // flattened name, text

namespace {

// The prefix keeps the stored type in the text, so an integer 0 ("i:0") differs from a real 0
// ("r:0.0"). std::get at the end would throw for another alternative, but the two checks before it
// have ruled out double and long long.
QString text(const SnapshotValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return "r:" + NumberText::text(*real);
    if (const auto* integer = std::get_if<long long>(&value))
        return "i:" + QString::number(*integer);
    return "t:" + std::get<QString>(value);
}

// Everything a decode produced as name -> text, so a table row can name what it expects.
QMap<QString, QString> flatten(const DecodeResult& result)
{
    // An absent optional becomes "-", and a missing snapshot or missing settings add no entries,
    // so a row can also state that something was not decoded. QMap sorts by name, which gives two
    // flattened results the same order when they are listed.
    QMap<QString, QString> out;
    // Records whether the decode stopped, not why, so the rows do not depend on the wording of the
    // error.
    out["error"] = result.error.isEmpty() ? "none" : "stopped";
    out["snapshot"] = result.snapshot ? "yes" : "no";
    if (result.snapshot) {
        for (const auto& [key, value] : result.snapshot->DataDict)
            out["Data/" + key] = text(value);
        for (const auto& [key, value] : result.snapshot->ParamDict)
            out["Param/" + key] = text(value);
        for (const auto& [key, value] : result.snapshot->ZelRawDict)
            out["Raw/" + key] = text(value);
    }
    out["tcId"] = result.tcId.value_or("-");
    out["serial"] = result.serialNumber.value_or("-");
    out["hardware"] = result.hardwareKeyword.value_or("-");
    out["passwordResult"] = result.passwordResult ? QString::number(*result.passwordResult) : "-";
    // A bool passed to arg() prints as 0 or 1. flagsText() builds the same pattern, and
    // Expected::flags and the table rows are written in it, so a change of the pattern has to
    // reach all of them.
    out["flags"] = !result.flags ? "-"
                                 : QString("boost=%1 co2z=%2 co2s=%3 ch4z=%4 ch4s=%5")
                                       .arg(result.flags->sensorBoosting)
                                       .arg(result.flags->CO2Zeroed)
                                       .arg(result.flags->CO2Spanned)
                                       .arg(result.flags->CH4Zeroed)
                                       .arg(result.flags->CH4Spanned);
    out["boardId"] = result.boardId.value_or("-");
    out["settings"] = result.settings ? "yes" : "no";
    if (result.settings) {
        // A selection of the settings, for the rows that name them. lines(const SettingsSnapshot&)
        // covers these and more.
        const SettingsSnapshot& s = *result.settings;
        out["settings/correlative_model"] = s.correlative_model;
        out["settings/reference_condition"] = s.reference_condition;
        out["settings/avg_granularity"] = QString::number(s.avg_granularity);
        out["settings/custom_models"] = QString::number(s.custom_models);
        out["settings/analog_max"] = NumberText::text(s.analog_max);
        out["settings/fv_str"] = s.fv_str;
        out["settings/flags1"] = QString::number(s.flags1);
        out["settings/Nimbo_serial_ID_str"] = s.Nimbo_serial_ID_str;
    }
    return out;
}

// Marks the texts that went through translation: output code 2 is expected as T(Hs), while MN
// model and hardware names are expected bare. A decoder that skips a translation, or translates
// too much, gives a different text.
QString markedTranslation(const QString& keyword) { return "T(" + keyword + ")"; }

DecodeContext context(bool refreshed = false)
{
    DecodeContext c;
    // When true, even a granted password result yields no settings; the row "settings not retaken"
    // relies on this.
    c.settingsRefreshed = refreshed;
    // Looked up by hardware model counted from 1, so 3 in register 73 gives "Carbon".
    c.hardwareModelNames = {"Base", "Hydrogen", "Carbon", "Wide"};
    c.translate = markedTranslation;
    return c;
}

// The same context with the texts translated ahead, as the client polls.
DecodeContext contextWithTexts(const DecoderTexts& texts)
{
    DecodeContext c = context();
    // Without a translate function the decoder has to work from the ready table. The context holds
    // the table's address, so texts must outlive every decode that uses the context.
    c.translate = nullptr;
    c.texts = &texts;
    return c;
}

// Turns a real into the two words a table row can patch in. putReal() does the split in an empty
// image and the words are read back, so patches and whole images share one word order: 10.0 is
// 0x41200000 as a float, with 0x0000 at address and 0x4120 at address + 1. Both addresses must lie
// inside the image.
Patches realPatch(int address, double value)
{
    RegisterImage image{};
    putReal(image, address, value);
    return {{address, image[size_t(address)]}, {address + 1, image[size_t(address) + 1]}};
}

// Every register the decoder reads holds a value of its own, so a value taken from the wrong
// register, a swapped pair or a swapped bit changes the result. Registers it does not read hold
// filler that is never a plausible value.
RegisterImage distinctImage(bool firmware3)
{
    RegisterImage image{};
    // Filler runs from 0x7F80 to 0x7FFF. Two such neighbours read as a float have all exponent
    // bits set and a nonzero fraction, so a real read from an unset pair is NaN and equals no
    // expected number. The filler has to go in first, because the values below overwrite it.
    for (size_t address = 0; address < image.size(); ++address)
        image[address] = uint16_t(0x7F80 | (address & 0x7F));  // a NaN's high word, 0x7Fxx pattern
    // The array size has to match the list: spare elements would be {0, 0.0} and write 0.0 over
    // registers 0 and 1. The values are exact as floats (0.96875 is 31/32, and 7654321 is below
    // 2^24), so the decoded doubles can be compared without a tolerance.
    const std::array<std::pair<int, double>, 35> reals{
        {{0, 50.5},      {2, 40.25},   {4, 36.125},   {6, 0.8125},  {8, 0.625},    {10, 22.75},     {12, 1001.5},
         {14, 2.375},    {16, 3.0625}, {18, 45.5},    {21, 25.0},   {23, 20.0},    {30, 0.96875},   {32, 9.75},
         {36, 72.5},     {54, 45.75},  {56, 1.875},   {60, 90.5},   {62, 10.25},   {74, 7654321.0}, {80, 13.5},
         {84, 4.5},      {86, 0.375},  {96, 1.4375},  {98, 0.6875}, {152, 101.5},  {154, 102.25},   {156, 103.75},
         {158, 104.125}, {160, 105.5}, {166, 106.25}, {168, 107.5}, {173, 108.75}, {175, 109.5},    {177, 0.9375}}};
    for (const auto& [address, value] : reals)
        putReal(image, address, value);
    // Codes, counters and packed words. Registers 144 and 145 hold 0x5678 and 0x1234, low word
    // first, which make 0x12345678 or 305419896, the board ID. Register 68 is the one word that
    // depends on firmware3, and it decides where the sensor ID is read from. As above, spare
    // elements would overwrite register 0.
    const std::array<std::pair<int, uint16_t>, 37> words{
        {{20, 3},       {25, 2},       {26, 12},
         {27, 1},       {28, 7},       {29, 0x0F2D},
         {38, 4321},    {39, 1},       {40, 0x1232},
         {41, 0x4151},  {42, 0x6171},  {43, 0x8191},
         {44, 0xA1B1},  {45, 0xC1D1},  {46, 0x8421},
         {47, 0x2C03},  {48, 2031},    {49, 11},
         {50, 3},       {51, 14},      {52, 7},
         {53, 9},       {64, 1111},    {65, 2222},
         {66, 4},       {67, 8},       {68, uint16_t(firmware3 ? 312 : 404)},
         {70, 103},     {71, 247},     {72, 5},
         {73, 3},       {142, 3},      {143, 260},
         {144, 0x5678}, {145, 0x1234}, {162, 1620},
         {163, 1630}}};
    for (const auto& [address, value] : words)
        image[size_t(address)] = value;
    for (const auto& [address, value] :
         std::array<std::pair<int, uint16_t>, 5>{{{164, 1640}, {165, 1650}, {170, 1700}, {171, 1710}, {172, 1720}}})
        image[size_t(address)] = value;
    // The sensor ID for firmware 404 sits in six words from register 194; for 312 it is read from
    // registers 40 to 45. Both places are filled in either image, so reading the wrong one gives
    // the other ID.
    const std::array<uint16_t, 6> lateSensorId{0x1A2B, 0x3C4D, 0x5E6F, 0x7081, 0x92A3, 0xB4C5};
    std::copy(lateSensorId.begin(), lateSensorId.end(), image.begin() + 194);
    // The three inputs, in the order in which Expected::inputs lists them.
    putReal(image, 277, 11.5);
    putReal(image, 279, 38.25);
    putReal(image, 281, 0.71875);
    return image;
}

// What the register map says the distinct image decodes to, written from the map, not the code.
struct Expected {
    // The maps stand for DataDict, ParamDict and ZelRawDict. expectedFromRegisterMap() fills them
    // together with settings and tcId; the fields with initial values are the same for both
    // firmwares and both value sets.
    SnapshotMap data;
    SnapshotMap param;
    SnapshotMap raw;
    SettingsSnapshot settings;
    QString tcId;
    QString serial = "7654321";
    QString hardware = "Mix07";
    int passwordResult = 103;
    // Boost is bit 15 of 0x8421 in register 46. The rest comes from 0x2C03 in register 47 (bit 13
    // set, bit 14 clear) and 0x1232 in register 40 (bit 1 set, bit 2 clear): bits 13 and 1 mean
    // zeroed, bits 14 and 2 mean spanned.
    QString flags = "boost=1 co2z=1 co2s=0 ch4z=1 ch4s=0";
    QString boardId = "305419896";
    std::array<double, 3> inputs{11.5, 38.25, 0.71875};
};

Expected expectedFromRegisterMap(bool validation, bool firmware3)
{
    Expected e;
    // The order is not that of the registers: WIs is at register 0 but comes third. In the normal
    // set O2 and H2S are a fixed -1.0, which is not a value in the image. The validation set
    // leaves both out and adds four others, making 18 entries instead of 16.
    const QList<QPair<QString, double>> data =
        validation ? QList<QPair<QString, double>>{{"Hs", 40.25},
                                                   {"Hi", 36.125},
                                                   {"WIs", 50.5},
                                                   {"WIi", 45.5},
                                                   {"Density", 0.8125},
                                                   {"RelativeDensity", 0.625},
                                                   {"Z", 0.96875},
                                                   {"AFR", 9.75},
                                                   {"MN", 72.5},
                                                   {"CO2", 2.375},
                                                   {"H2", 3.0625},
                                                   {"N2", 1.875},
                                                   {"NormalizedViscosity", 1.4375},
                                                   {"NormalizedThermalConductivity", 0.6875},
                                                   {"Temperature", 22.75},
                                                   {"Pressure", 1001.5},
                                                   {"Time constant", 4.5},
                                                   {"Transfer", 0.375}}
                   : QList<QPair<QString, double>>{{"Hs", 40.25},       {"Hi", 36.125},      {"WIs", 50.5},
                                                   {"WIi", 45.5},       {"Density", 0.8125}, {"RelativeDensity", 0.625},
                                                   {"Z", 0.96875},      {"AFR", 9.75},       {"MN", 72.5},
                                                   {"CO2", 2.375},      {"H2", 3.0625},      {"N2", 1.875},
                                                   {"O2", -1.0},        {"H2S", -1.0},       {"Temperature", 22.75},
                                                   {"Pressure", 1001.5}};
    for (const auto& [key, value] : data)
        e.data.insert(key, value);

    // The ID is the first eleven of the twelve bytes in its six words, in lower-case hex: the last
    // word 0xB4C5 adds b4 and its c5 is dropped. For firmware 3 the last word 0xC1D1 adds c1.
    e.tcId = firmware3 ? "0x1232415161718191a1b1c1" : "0x1a2b3c4d5e6f708192a3b4";
    // 312 and 404 are split into their decimal digits. The build comes from 0x0F2D in register 29:
    // its low byte 0x2D is 45, and the high byte does not count.
    const QString firmware = firmware3 ? "v3.1.2b45" : "v4.0.4b45";
    // LL and QString(...) pick the alternative of SnapshotValue outright. lines() prints that
    // type, so a counter decoded as a real fails even when the number agrees. The date comes from
    // registers 48 to 50 (2031, 11, 3) and the time from 51 to 53 (14, 7, 9), padded to two
    // digits.
    const QList<QPair<QString, SnapshotValue>> param{{"ReferenceConditions", QString("[25:20]")},
                                                     {"ViscositySensorID", 4321LL},
                                                     {"TCDSensorID", e.tcId},
                                                     {"Status1Register", QString("0b1000010000100001 - 0x8421")},
                                                     {"Status2Register", QString("0b0010110000000011 - 0x2C03")},
                                                     {"QuillonNimboTime", QString("14:07:09")},
                                                     {"QuillonNimboDate", QString("2031.11.03")},
                                                     {"4mAEquivalent", 10.25},
                                                     {"20mAEquivalent", 90.5},
                                                     {"4mACalibrationCounter", 1111LL},
                                                     {"20mACalibrationCounter", 2222LL},
                                                     {"4-20mAOutputParameter", QString("T(Density)")},
                                                     {"ModbusMovingAverage", QString("T(Hourly)")},
                                                     {"ModbusMovingAverageCount", 12LL},
                                                     {"4-20mAMovingAverage", QString("T(Enabled)")},
                                                     {"4-20mAMovingAverageCount", 7LL},
                                                     {"CorrelativeModel", QString("T(Mix08)")},
                                                     {"Unit", 3LL},
                                                     {"FirmwareVersion", firmware},
                                                     {"QuillonNimboSerialNumber", QString("7654321")},
                                                     {"NimboBoardSerial", QString("305419896")},
                                                     {"QuillonNimboModbusAddress", QString("247")},
                                                     {"QuillonNimboHardwareModel", QString("Carbon")},
                                                     {"MNModel", QString("MNEN 16726:2015")}};
    for (const auto& [key, value] : param)
        e.param.insert(key, value);

    // Reals take two registers each, while the values marked LL take a single one, such as 1620
    // from register 162.
    const QList<QPair<QString, SnapshotValue>> raw{
        {"baselineAll", 101.5},   {"baselineMin", 102.25}, {"baselineMax", 103.75},
        {"abSum", 104.125},       {"bbSum", 105.5},        {"dpMin", 1620LL},
        {"hsToDPMin", 1630LL},    {"dpMax", 1640LL},       {"csToDPMax", 1650LL},
        {"rhp", 106.25},          {"dhp", 107.5},          {"dacStart", 1700LL},
        {"heatDuration", 1710LL}, {"dpHeatLast", 1720LL},  {"hybAt1", 108.75},
        {"normTau", 109.5},       {"r2", 0.9375}};
    for (const auto& [key, value] : raw)
        e.raw.insert(key, value);

    // The initialisers are positional and must follow the declaration order of SettingsSnapshot;
    // two swapped neighbours of the same type would still compile. Fractions are cut off: 13.5 in
    // register 80 gives 13 custom models, and 45.75 in register 54 gives granularity 45. 1111 and
    // 2222 are the words that ParamDict shows as calibration counters.
    e.settings = SettingsSnapshot{"14:07:09",
                                  "2031.11.03",
                                  "T(Mix08)",
                                  "[25:20]",
                                  3,
                                  "247",
                                  "T(Hourly)",
                                  12,
                                  "T(Enabled)",
                                  7,
                                  "T(Density)",
                                  10.25,
                                  90.5,
                                  1111,
                                  2222,
                                  5,
                                  13,
                                  45,
                                  "MNEN 16726:2015",
                                  "7654321",
                                  firmware3 ? "312" : "404",
                                  3,
                                  260};
    return e;
}

// One line per entry, with its type, so a failure names the entry that differs.
QStringList lines(const SnapshotMap& map)
{
    QStringList out;
    for (const auto& [key, value] : map) {
        // Seventeen significant digits tell any two different finite doubles apart, so equal lines
        // mean equal values.
        if (const auto* real = std::get_if<double>(&value))
            out << key + " = real " + QString::number(*real, 'g', 17);
        else if (const auto* integer = std::get_if<long long>(&value))
            out << key + " = integer " + QString::number(*integer);
        else
            out << key + " = text " + std::get<QString>(value);
    }
    return out;
}

QStringList lines(const SettingsSnapshot& s)
{
    const auto real = [](double value) { return QString::number(value, 'g', 17); };
    // A field added to SettingsSnapshot has to be added here too, or the tests that compare
    // settings through these lines will not notice when it differs.
    return {"system_time " + s.system_time,
            "system_date " + s.system_date,
            "correlative_model " + s.correlative_model,
            "reference_condition " + s.reference_condition,
            "measurement_unit " + QString::number(s.measurement_unit),
            "Nimbo_modbus_addr " + s.Nimbo_modbus_addr,
            "mov_avg_Modbus " + s.mov_avg_Modbus,
            "mov_avg_Modbus_count " + QString::number(s.mov_avg_Modbus_count),
            "mov_avg_analog " + s.mov_avg_analog,
            "mov_avg_analog_count " + QString::number(s.mov_avg_analog_count),
            "analog_output " + s.analog_output,
            "analog_min " + real(s.analog_min),
            "analog_max " + real(s.analog_max),
            "min_DAC " + QString::number(s.min_DAC),
            "max_DAC " + QString::number(s.max_DAC),
            "available_models " + QString::number(s.available_models),
            "custom_models " + QString::number(s.custom_models),
            "avg_granularity " + QString::number(s.avg_granularity),
            "mn_model " + s.mn_model,
            "Nimbo_serial_ID_str " + s.Nimbo_serial_ID_str,
            "fv_str " + s.fv_str,
            "flags1 " + QString::number(s.flags1),
            "flags2 " + QString::number(s.flags2)};
}

QString flagsText(const DeviceFlags& flags)
{
    return QString("boost=%1 co2z=%2 co2s=%3 ch4z=%4 ch4s=%5")
        .arg(flags.sensorBoosting)
        .arg(flags.CO2Zeroed)
        .arg(flags.CO2Spanned)
        .arg(flags.CH4Zeroed)
        .arg(flags.CH4Spanned);
}

}  // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name plus _data to
// fill its table. Column names and types given to addColumn must match the QFETCH lines, because
// they are matched at run time.
class TestMeasurementDecoder : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<Patches>("patches");
        QTest::addColumn<bool>("validation");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<Expect>("expect");

        // The unpatched image, which is the baseline for the rows below. Names a row does not list
        // are not checked, so a row states just what its patch should change or must leave alone.
        QTest::newRow("plausible image") << Patches{} << false << false
                                         << Expect{{"error", "none"},
                                                   {"snapshot", "yes"},
                                                   {"Data/WIs", "r:10.0"},
                                                   {"Data/O2", "r:-1.0"},
                                                   {"Data/H2S", "r:-1.0"},
                                                   {"Param/QuillonNimboTime", "t:09:05:00"},
                                                   {"Param/QuillonNimboDate", "t:2024.07.04"},
                                                   {"Param/FirmwareVersion", "t:v4.0.4b12"},
                                                   {"Param/ReferenceConditions", "t:[15:0]"},
                                                   {"Param/Unit", "i:1"},
                                                   {"Param/ViscositySensorID", "i:777"},
                                                   {"Param/4-20mAOutputParameter", "t:T(Hs)"},
                                                   {"Param/ModbusMovingAverage", "t:T(Enabled)"},
                                                   {"Param/4-20mAMovingAverage", "t:T(Disabled)"},
                                                   {"Param/CorrelativeModel", "t:T(Mix06)"},
                                                   {"Param/MNModel", "t:MNISO"},
                                                   {"Param/20mAEquivalent", "r:20.12346"},
                                                   {"Param/4mAEquivalent", "r:0.0"},
                                                   {"Param/QuillonNimboModbusAddress", "t:18"},
                                                   {"Param/NimboBoardSerial", "t:987654321"},
                                                   {"Param/QuillonNimboHardwareModel", "t:Base"},
                                                   {"Param/QuillonNimboSerialNumber", "t:1234567"},
                                                   {"Raw/dpMin", "i:162"},
                                                   {"Raw/normTau", "r:21.875"},
                                                   {"hardware", "Mix00"},
                                                   {"tcId", "0xaaaabbbbccccddddeeeeff"},
                                                   {"Param/TCDSensorID", "t:0xaaaabbbbccccddddeeeeff"},
                                                   {"flags", "boost=0 co2z=0 co2s=0 ch4z=0 ch4s=0"},
                                                   {"settings", "no"}};
        // The reverse of 10.0. With the low word first this reads as 0x00004120, which is 16672
        // times the smallest float, about 2.336e-41.
        QTest::newRow("words in the other order")
            << Patches{{0, 0x4120}, {1, 0x0000}} << false << false << Expect{{"Data/WIs", "r:2.336244799722335e-41"}};
        // 0x0045 is 69, yet the build shown is 5: bit 6 is not part of the build number. Bit 5 is,
        // since 0x2D gives 45 in the distinct image.
        QTest::newRow("firmware 312 takes the TC ID beside the status")
            << Patches{{68, 312}, {29, 0x0045}} << false << false
            << Expect{
                   {"Param/FirmwareVersion", "t:v3.1.2b5"}, {"tcId", "0x000123456789abcdef0123"}, {"settings", "no"}};
        // The parameter is then the integer 0 and not a text, so whoever reads FirmwareVersion has
        // to expect either type. The sensor ID still comes from the same place as with 404.
        QTest::newRow("firmware 99 has version 0")
            << Patches{{68, 99}} << false << false
            << Expect{{"Param/FirmwareVersion", "i:0"}, {"tcId", "0xaaaabbbbccccddddeeeeff"}};
        // Seven is the least width, not a limit: 42 gets five zeros in front, and the eight digits
        // in the next row stay whole.
        QTest::newRow("serial 42 padded")
            << realPatch(74, 42.0) << false << false
            << Expect{{"serial", "0000042"}, {"Param/QuillonNimboSerialNumber", "t:0000042"}};
        QTest::newRow("serial of 8 digits kept")
            << realPatch(74, 12345678.0) << false << false << Expect{{"serial", "12345678"}};
        QTest::newRow("serial truncated toward zero")
            << realPatch(74, 41.75) << false << false << Expect{{"serial", "0000041"}};
        // 0 and 9 lie outside the models 1 to 4 and fall back to model 1, unlike the out-of-range
        // codes further down, which stop the decode.
        QTest::newRow("hardware model 0 taken as 1")
            << Patches{{73, 0}} << false << false
            << Expect{{"hardware", "Mix00"}, {"Param/QuillonNimboHardwareModel", "t:Base"}};
        QTest::newRow("hardware model 9 taken as 1")
            << Patches{{73, 9}} << false << false << Expect{{"hardware", "Mix00"}};
        // Model code 21 is joined with the keyword of the hardware model. The two are translated
        // as one keyword, hence T(Mix06Mix21) and not T(Mix06)T(Mix21).
        QTest::newRow("hardware model 2 names Mix21 after itself")
            << Patches{{73, 2}, {67, 21}} << false << false
            << Expect{{"hardware", "Mix06"},
                      {"Param/QuillonNimboHardwareModel", "t:Hydrogen"},
                      {"Param/CorrelativeModel", "t:T(Mix06Mix21)"}};
        QTest::newRow("status 0x8001") << Patches{{46, 0x8001}} << false << false
                                       << Expect{{"Param/Status1Register", "t:0b1000000000000001 - 0x8001"},
                                                 {"flags", "boost=1 co2z=0 co2s=0 ch4z=0 ch4s=0"}};
        QTest::newRow("calibration flags") << Patches{{47, 0x6000}, {40, 0x0006}} << false << false
                                           << Expect{{"flags", "boost=0 co2z=1 co2s=1 ch4z=1 ch4s=1"},
                                                     {"Param/Status2Register", "t:0b0110000000000000 - 0x6000"}};
        // + binds tighter than <<, so the two patches are joined into one list before it goes into
        // the row. 14.696 has no exact float, yet the text must not show the float's extra digits.
        QTest::newRow("imperial reference") << realPatch(21, 60.0) + realPatch(23, 14.696) << false << false
                                            << Expect{{"Param/ReferenceConditions", "t:[60:14.696]"}};
        // Output names are numbered from 1. Code 0 points before the first and takes the last of
        // the 17, the same as code 17, while code 18 is past the end and stops the decode.
        QTest::newRow("output code 0 wraps to N2")
            << Patches{{66, 0}} << false << false << Expect{{"Param/4-20mAOutputParameter", "t:T(N2)"}};
        QTest::newRow("output code 17 is N2")
            << Patches{{66, 17}} << false << false << Expect{{"Param/4-20mAOutputParameter", "t:T(N2)"}};
        // Serial and password result are set before the stop and stay in the result. Settings are
        // missing although 101 would otherwise grant them.
        QTest::newRow("output code 18 stops") << Patches{{66, 18}, {70, 101}} << false << false
                                              << Expect{{"error", "stopped"},
                                                        {"snapshot", "no"},
                                                        {"serial", "1234567"},
                                                        {"passwordResult", "101"},
                                                        {"settings", "no"}};
        // The flags, too, are set before the averaging code stops the decode, so the boost bit is
        // still reported.
        QTest::newRow("averaging code 3 stops")
            << Patches{{25, 3}, {46, 0x8000}} << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}, {"flags", "boost=1 co2z=0 co2s=0 ch4z=0 ch4s=0"}};
        QTest::newRow("model code 35 stops")
            << Patches{{67, 35}} << false << false << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        QTest::newRow("MN model 2 stops")
            << Patches{{39, 2}} << false << false << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        // The serial comes before the password result and the sensor ID, so a serial that is no
        // number leaves all three absent.
        QTest::newRow("NaN serial stops before the password result")
            << realPatch(74, std::nan("")) << false << false
            << Expect{{"error", "stopped"}, {"serial", "-"}, {"passwordResult", "-"}, {"tcId", "-"}};
        // Granularity is a setting, yet a bad value stops the whole decode even here, where the
        // password result grants no settings. The next row does the same with a finite value that
        // is too large for an integer.
        QTest::newRow("infinite granularity stops")
            << realPatch(54, INFINITY) << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}, {"serial", "1234567"}};
        QTest::newRow("huge custom models stop")
            << realPatch(80, 1e30) << false << false << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        // 101 and 105, like 103 in the distinct image, let the settings be taken; 111 and 222
        // below do not. The granularity 60.9 is cut to 60, not rounded to 61.
        QTest::newRow("granted level takes the settings") << Patches{{70, 101}} + realPatch(54, 60.9) << false << false
                                                          << Expect{{"settings", "yes"},
                                                                    {"settings/correlative_model", "T(Mix06)"},
                                                                    {"settings/reference_condition", "[15:0]"},
                                                                    {"settings/avg_granularity", "60"},
                                                                    {"settings/custom_models", "7"},
                                                                    {"settings/analog_max", "20.12346"},
                                                                    {"settings/fv_str", "404"},
                                                                    {"settings/flags1", "2"},
                                                                    {"settings/Nimbo_serial_ID_str", "1234567"}};
        QTest::newRow("level 5 takes the settings")
            << Patches{{70, 105}} << false << false << Expect{{"settings", "yes"}};
        QTest::newRow("settings not retaken") << Patches{{70, 101}} << false << true << Expect{{"settings", "no"}};
        QTest::newRow("refused 111 takes no settings")
            << Patches{{70, 111}} << false << false << Expect{{"settings", "no"}};
        QTest::newRow("refused 222 takes no settings")
            << Patches{{70, 222}} << false << false << Expect{{"settings", "no"}};
        QTest::newRow("validation value set") << Patches{} << true << false
                                              << Expect{{"Data/NormalizedViscosity", "r:1.125"},
                                                        {"Data/NormalizedThermalConductivity", "r:0.875"},
                                                        {"Data/Time constant", "r:3.5"},
                                                        {"Data/Transfer", "r:0.25"}};
    }

    void decode()
    {
        // QFETCH is a macro and would split a type written with a bare comma into two arguments,
        // so the alias is needed here and for Expect.
        QFETCH(Patches, patches);
        QFETCH(bool, validation);
        QFETCH(bool, refreshed);
        QFETCH(Expect, expect);
        RegisterImage image = plausibleImage();
        for (const auto& [address, value] : patches)
            image[size_t(address)] = uint16_t(value);
        const auto flat = flatten(MeasurementDecoder::decode(image, validation, context(refreshed)));
        // A missing name shows up as <absent> in the failure. QCOMPARE returns on a mismatch, so
        // the first wrong name ends the row.
        for (const auto& [name, expected] : expect)
            QCOMPARE(flat.value(name, "<absent>"), expected);
    }

    void decodesEveryRegister_data()
    {
        QTest::addColumn<bool>("validation");
        QTest::addColumn<bool>("firmware3");
        QTest::addColumn<bool>("textsAhead");
        QTest::newRow("normal value set, firmware 4") << false << false << false;
        QTest::newRow("validation value set") << true << false << false;
        QTest::newRow("firmware 3 takes the TC ID beside the flags") << false << true << false;
        QTest::newRow("texts translated ahead") << false << false << true;
    }
    void decodesEveryRegister()
    {
        QFETCH(bool, validation);
        QFETCH(bool, firmware3);
        QFETCH(bool, textsAhead);
        // Has to live until the decode is done, because contextWithTexts() passes on its address.
        // The expected values do not depend on textsAhead: both ways of translating must agree.
        const DecoderTexts texts = DecoderTexts::translated(markedTranslation);
        const DecodeResult result = MeasurementDecoder::decode(distinctImage(firmware3), validation,
                                                               textsAhead ? contextWithTexts(texts) : context());
        const Expected expected = expectedFromRegisterMap(validation, firmware3);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.warnings, QStringList());
        // QVERIFY returns on failure, which guards the dereferences of the snapshot below.
        QVERIFY(result.snapshot);
        QCOMPARE(lines(result.snapshot->DataDict), lines(expected.data));
        QCOMPARE(lines(result.snapshot->ParamDict), lines(expected.param));
        QCOMPARE(lines(result.snapshot->ZelRawDict), lines(expected.raw));
        QVERIFY(result.settings);
        QCOMPARE(lines(*result.settings), lines(expected.settings));
        // Wrapped in an optional so that both sides have the same type, and an absent value fails
        // the comparison instead of being dereferenced.
        QCOMPARE(result.tcId, std::optional<QString>(expected.tcId));
        QCOMPARE(result.serialNumber, std::optional<QString>(expected.serial));
        QCOMPARE(result.hardwareKeyword, std::optional<QString>(expected.hardware));
        QCOMPARE(result.passwordResult, std::optional<int>(expected.passwordResult));
        QVERIFY(result.flags);
        QCOMPARE(flagsText(*result.flags), expected.flags);
        QCOMPARE(result.boardId, std::optional<QString>(expected.boardId));
        QVERIFY(result.inputs);
        QCOMPARE(*result.inputs, expected.inputs);
    }

    // Every entry of every code table of the register map, on the distinct image (hardware model 3).
    void codeTables_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Listed by code from 1, hence outputs[code - 1] below: code 1 is WIs and code 17 is N2.
        const QStringList outputs{
            "WIs", "Hs", "Hi", "Density", "RelativeDensity", "Z",        "AFR", "SAFR", "MN", "WIi",
            "CO2", "H2", "O2", "H2S",     "Temperature",     "Pressure", "N2"};
        for (int code = 1; code <= 17; ++code)
            QTest::addRow("output %d", code) << 66 << code << "4-20mAOutputParameter"
                                             << "T(" + outputs[code - 1] + ")";
        for (int code = 0; code <= 34; ++code) {
            // Two digits with a leading zero, so code 8 gives Mix08. Code 21 is joined with Mix07,
            // the keyword of hardware model 3, which distinctImage() puts in register 73.
            const QString model = code == 21 ? "Mix07Mix21" : QString("Mix%1").arg(code, 2, 10, QChar('0'));
            QTest::addRow("model %d", code) << 67 << code << "CorrelativeModel"
                                            << "T(" + model + ")";
        }
        const QStringList averages{"Disabled", "Enabled", "Hourly"};
        // The two averages share one code table but have registers of their own, 25 and 27, so
        // each is tried with the three codes.
        for (int code = 0; code <= 2; ++code) {
            QTest::addRow("Modbus average %d", code) << 25 << code << "ModbusMovingAverage"
                                                     << "T(" + averages[code] + ")";
            QTest::addRow("analog average %d", code) << 27 << code << "4-20mAMovingAverage"
                                                     << "T(" + averages[code] + ")";
        }
        QTest::newRow("MN model 0") << 39 << 0 << "MNModel"
                                    << "MNISO";
        QTest::newRow("MN model 1") << 39 << 1 << "MNModel"
                                    << "MNEN 16726:2015";
        const QStringList names{"Base", "Hydrogen", "Carbon", "Wide"};
        for (int code = 1; code <= 4; ++code)
            QTest::addRow("hardware model %d", code) << 73 << code << "QuillonNimboHardwareModel" << names[code - 1];
    }
    void codeTables()
    {
        QFETCH(int, address);
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // One register changes per row. The other codes in the image have to stay valid, or the
        // decode would stop and give no snapshot to look in.
        RegisterImage image = distinctImage(false);
        image[size_t(address)] = uint16_t(code);
        const DecoderTexts texts = DecoderTexts::translated(markedTranslation);
        for (const DecodeContext& c : {context(), contextWithTexts(texts)}) {
            const DecodeResult result = MeasurementDecoder::decode(image, false, c);
            QVERIFY(result.snapshot);
            // The pointer is null when the key is absent, so it is checked before use. std::get
            // throws if the parameter is not a text.
            const SnapshotValue* value = result.snapshot->ParamDict.find(key);
            QVERIFY(value);
            QCOMPARE(std::get<QString>(*value), expected);
        }
    }

    void hardwareModelKeywords_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("1") << 1 << "Mix00";
        QTest::newRow("2") << 2 << "Mix06";
        QTest::newRow("3") << 3 << "Mix07";
        QTest::newRow("4") << 4 << "Mix35";
    }
    void hardwareModelKeywords()
    {
        QFETCH(int, code);
        QFETCH(QString, keyword);
        RegisterImage image = distinctImage(false);
        image[73] = uint16_t(code);
        // Code 21 brings the hardware keyword into the model text, so one decode shows it in both
        // places: model 4 gives Mix35 and T(Mix35Mix21).
        image[67] = 21;
        const DecoderTexts texts = DecoderTexts::translated(markedTranslation);
        for (const DecodeContext& c : {context(), contextWithTexts(texts)}) {
            const DecodeResult result = MeasurementDecoder::decode(image, false, c);
            QCOMPARE(result.hardwareKeyword, std::optional<QString>(keyword));
            QVERIFY(result.snapshot);
            QCOMPARE(std::get<QString>(*result.snapshot->ParamDict.find("CorrelativeModel")),
                     "T(" + keyword + "Mix21)");
        }
    }

    // The serial is printf's %.0f of the integer part, in the C locale whatever the program's locale.
    void serialAsPrintf_data()
    {
        QTest::addColumn<double>("value");
        // -0.0 and the smallest double must give zero, 123456.5 must lose its half, and 1e30 runs
        // to 31 digits without being cut. The values that are not finite get rows as well, which
        // the test skips.
        const double values[] = {0.0,          -0.0,
                                 15.0,         double(14.696f),
                                 1e-5,         0.1,
                                 double(0.1f), -42.75,
                                 60.0,         123456.5,
                                 1234567.0,    12345678.0,
                                 1e30,         double(3.4e38f),
                                 -1e20,        std::numeric_limits<double>::denorm_min(),
                                 std::nan(""), -std::nan(""),
                                 INFINITY,     -INFINITY};
        for (const double value : values)
            QTest::addRow("%.17g", value) << value;
    }
    void serialAsPrintf()
    {
        QFETCH(double, value);
        // QSKIP ends just the current row. The stop itself is covered by the NaN serial row of
        // decode_data.
        if (!std::isfinite(value))
            QSKIP("the decoder stops before formatting a serial that is no number");
        // Adding 0.0 turns -0.0 into +0.0; without it %.0f would print -0. Padding goes in front
        // of a sign, so -42.75 becomes -42 and then 0000-42.
        QCOMPARE(MeasurementDecoder::serialText(value),
                 QString::asprintf("%.0f", std::trunc(value) + 0.0).rightJustified(7, '0'));
    }

    // A poller decodes into the result of its previous poll: every decode of a sequence must equal
    // a decode from scratch, whatever the one before left behind.
    void reusedResultEqualsAFreshOne()
    {
        // Output code 18 stops the decode after some fields are set, so a snapshot or settings
        // left from the round before must not survive in the reused result.
        RegisterImage stopped = distinctImage(false);
        stopped[66] = 18;
        RegisterImage imperial = plausibleImage();
        putReal(imperial, 21, 60.0);
        putReal(imperial, 23, 14.696);
        // Neighbours differ in what they leave behind: a validation set before a normal one,
        // settings before none, a complete decode before a stopped one and the other way round.
        // The order is therefore part of the test.
        const std::array<std::pair<RegisterImage, bool>, 8> sequence{{{distinctImage(false), true},
                                                                      {plausibleImage(), false},
                                                                      {plausibleImage(), true},
                                                                      {stopped, false},
                                                                      {distinctImage(true), false},
                                                                      {imperial, false},
                                                                      {stopped, true},
                                                                      {distinctImage(false), false}}};
        DecodeResult reused;
        for (const auto& [image, validation] : sequence) {
            MeasurementDecoder::decode(image, validation, context(), reused);
            const DecodeResult fresh = MeasurementDecoder::decode(image, validation, context());
            // This comparison shows a difference by name. The ones after it are stricter and
            // include the settings that flatten() leaves out.
            QCOMPARE(flatten(reused), flatten(fresh));
            QCOMPARE(reused.snapshot.has_value(), fresh.snapshot.has_value());
            if (fresh.snapshot)
                QVERIFY(*reused.snapshot == *fresh.snapshot);
            QCOMPARE(reused.settings.has_value(), fresh.settings.has_value());
            if (fresh.settings)
                QCOMPARE(lines(*reused.settings), lines(*fresh.settings));
            QCOMPARE(reused.inputs, fresh.inputs);
            QCOMPARE(reused.warnings, fresh.warnings);
        }
    }

    // Texts of registers that seldom change are kept in the poller's cache from poll to poll. A change
    // of any word they come from must show at once: each decode of a sequence that changes one such
    // word at a time equals the same decode without a cache.
    void keptTextsFollowEveryWordTheyComeFrom()
    {
        // First register and number of words for each kept value. The counts add up to 32, which
        // the check at the end relies on, so a new range needs that number changed as well.
        const std::pair<int, int> keptRanges[] = {{RegisterMap::referenceConditions, 4},
                                                  {RegisterMap::firmwareVersion, 1},
                                                  {RegisterMap::firmwareBuild, 1},
                                                  {RegisterMap::tcdSensorIDFirmware3, 6},
                                                  {RegisterMap::status1, 1},
                                                  {RegisterMap::status2, 1},
                                                  {RegisterMap::date, 3},
                                                  {RegisterMap::analogMax, 2},
                                                  {RegisterMap::analogMin, 2},
                                                  {RegisterMap::deviceModbusAddress, 1},
                                                  {RegisterMap::serialNumber, 2},
                                                  {RegisterMap::boardSerial, 2},
                                                  {RegisterMap::tcdSensorID, 6}};
        const auto describe = [](const DecodeResult& result) {
            QStringList all;
            const QMap<QString, QString> flat = flatten(result);
            for (auto it = flat.cbegin(); it != flat.cend(); ++it)
                all << it.key() + "=" + it.value();
            if (result.settings)
                all << lines(*result.settings);
            return all;
        };
        int changes = 0;
        // Declared outside the loops, so the cache and the result carry over from one change to
        // the next, and from the firmware 4 image to the firmware 3 one.
        DecoderTextCache kept;
        DecodeResult here;
        for (const bool firmware3 : {false, true}) {
            const RegisterImage base = distinctImage(firmware3);
            for (const auto& [first, count] : keptRanges) {
                for (int word = first; word < first + count; ++word) {
                    // One bit in each byte, so a comparison that looked at half a word would be
                    // caught. Flipping 0x0100 turns version 404 into 148 and 312 into 56.
                    for (const uint16_t flip : {uint16_t(0x0001), uint16_t(0x0100)}) {
                        RegisterImage changed = base;
                        changed[size_t(word)] ^= flip;
                        // The base first, so that its texts are the ones kept when the change comes.
                        for (const RegisterImage& image : {base, changed}) {
                            MeasurementDecoder::decode(image, false, context(), here, kept);
                            QCOMPARE(describe(here), describe(MeasurementDecoder::decode(image, false, context())));
                        }
                        ++changes;
                    }
                }
            }
        }
        // Two firmwares, two flipped bits and 32 words give 128 changes; another total means that
        // the ranges no longer match the count.
        QCOMPARE(changes, 2 * 2 * 32);
    }

    // One row per kept value: the word changed and the parameter that shows it. A decode with the
    // cache takes the value of unchanged words from the decode before (for a text, the very string
    // kept, not one made again) and makes the value of a changed word afresh.
    void keptValueFollowsItsWords_data()
    {
        QTest::addColumn<bool>("firmware3");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("parameter");
        // The test flips bit 0 of the named word, so here day 3 becomes 2. In the high word of the
        // serial number the same bit is worth 32768 and turns 7654321 into 7621553.
        QTest::newRow("date") << false << RegisterMap::date + 2 << "QuillonNimboDate";
        QTest::newRow("firmware version") << false << RegisterMap::firmwareVersion << "FirmwareVersion";
        QTest::newRow("firmware build") << false << RegisterMap::firmwareBuild << "FirmwareVersion";
        QTest::newRow("serial number") << false << RegisterMap::serialNumber + 1 << "QuillonNimboSerialNumber";
        QTest::newRow("Modbus address") << false << RegisterMap::deviceModbusAddress << "QuillonNimboModbusAddress";
        QTest::newRow("reference conditions") << false << RegisterMap::referenceConditions + 3 << "ReferenceConditions";
        QTest::newRow("status 1") << false << RegisterMap::status1 << "Status1Register";
        QTest::newRow("status 2") << false << RegisterMap::status2 << "Status2Register";
        QTest::newRow("board serial") << false << RegisterMap::boardSerial << "NimboBoardSerial";
        // In the sixth word of the ID, bit 0 belongs to the byte that is left out, so a flip there
        // would not show in the parameter. The fifth word counts in full.
        QTest::newRow("sensor ID") << false << RegisterMap::tcdSensorID + 4 << "TCDSensorID";
        QTest::newRow("sensor ID, firmware 3") << true << RegisterMap::tcdSensorIDFirmware3 << "TCDSensorID";
        QTest::newRow("4 mA bound") << false << RegisterMap::analogMin + 1 << "4mAEquivalent";
        // In the low word of 90.5 bit 0 is worth 2^-17, about 0.0000076, and even that step must
        // show. The two bounds are numbers and not in keptTexts, so in their rows every text
        // listed there has to stay.
        QTest::newRow("20 mA bound") << false << RegisterMap::analogMax << "20mAEquivalent";
    }
    void keptValueFollowsItsWords()
    {
        QFETCH(bool, firmware3);
        QFETCH(int, word);
        QFETCH(QString, parameter);
        // Entries must be parameters decoded as text, because sameString() throws on another type.
        const QStringList keptTexts{"QuillonNimboDate",          "FirmwareVersion",     "QuillonNimboSerialNumber",
                                    "QuillonNimboModbusAddress", "ReferenceConditions", "Status1Register",
                                    "Status2Register",           "NimboBoardSerial",    "TCDSensorID"};
        // Returns a copy, which still shares its buffer with the string in the result, so
        // sameString() can work on copies.
        const auto value = [](const DecodeResult& result, const QString& key) {
            const SnapshotValue* found = result.snapshot ? result.snapshot->ParamDict.find(key) : nullptr;
            return found ? *found : SnapshotValue(QString("<absent>"));
        };
        // True when both strings use the same buffer, not merely when they are equal. That tells a
        // kept text from one made again with the same content.
        const auto sameString = [](const SnapshotValue& a, const SnapshotValue& b) {
            return std::get<QString>(a).isSharedWith(std::get<QString>(b));
        };
        const RegisterImage base = distinctImage(firmware3);
        RegisterImage changed = base;
        changed[size_t(word)] ^= 0x0001;
        DecoderTextCache kept;
        // Separate results, because they are compared with each other afterwards. Holding the old
        // strings alive also means that a newly made string cannot land in the same buffer.
        DecodeResult first;
        DecodeResult again;
        DecodeResult afterChange;
        // The order counts: the first call fills the cache, the second has to take from it, and
        // the third has to replace the value whose word changed.
        MeasurementDecoder::decode(base, false, context(), first, kept);
        MeasurementDecoder::decode(base, false, context(), again, kept);
        MeasurementDecoder::decode(changed, false, context(), afterChange, kept);
        const DecodeResult fresh = MeasurementDecoder::decode(changed, false, context());
        QVERIFY(first.snapshot && afterChange.snapshot && fresh.snapshot);
        QVERIFY(*afterChange.snapshot == *fresh.snapshot);
        // Confirms that the flipped bit shows in the parameter; otherwise the checks below would
        // say nothing about it.
        QVERIFY(value(afterChange, parameter) != value(first, parameter));
        for (const QString& key : keptTexts) {
            QVERIFY2(sameString(value(again, key), value(first, key)), qPrintable(key + " made again"));
            // The changed parameter must have a new string and the others must still share theirs.
            // A changed firmware version, for instance, must not cause the sensor ID to be made
            // again.
            QVERIFY2(sameString(value(afterChange, key), value(first, key)) == (key != parameter),
                     qPrintable(key + (key == parameter ? " kept through a change" : " made again")));
        }

        // Another device may answer on a new connection: nothing kept for the old one is used.
        kept.forgetDevice();
        // Decodes the same image as the last cached call, so without forgetDevice() the texts
        // would come from the cache. Their content must stay the same while the strings are new.
        DecodeResult afterForget;
        MeasurementDecoder::decode(changed, false, context(), afterForget, kept);
        QVERIFY(*afterForget.snapshot == *fresh.snapshot);
        for (const QString& key : keptTexts)
            QVERIFY2(!sameString(value(afterForget, key), value(afterChange, key)), qPrintable(key + " kept"));
    }

    void referenceFollowsItsRegisters()
    {
        RegisterImage image = distinctImage(false);
        // The first pair is spelled out because the bare braces after it have no type of their
        // own. Going to 60 and back to 25 shows that the text follows registers 21 and 22, while
        // the 20 in registers 23 and 24 stays.
        for (const auto& [t1, expected] : {std::pair{25.0, "[25:20]"}, {60.0, "[60:20]"}, {25.0, "[25:20]"}}) {
            putReal(image, 21, t1);
            const DecodeResult result = MeasurementDecoder::decode(image, false, context());
            QVERIFY(result.snapshot);
            QCOMPARE(std::get<QString>(*result.snapshot->ParamDict.find("ReferenceConditions")), QString(expected));
        }
    }

    void statusWords()
    {
        // Steps of 257 to 264 take samples across the range: 0, 257, 515, 775 and so on. 257 is
        // 0x0101 and must read 0b0000000100000001 - 0x0101. The steps pass over 0xFFFF, so that
        // word is checked after the loop.
        for (int word = 0; word <= 0xFFFF; word += 0x0101 + (word & 7)) {
            const QString expected = "0b" + QString::number(word, 2).rightJustified(16, '0') + " - 0x"
                                     + QString::number(word, 16).toUpper().rightJustified(4, '0');
            QCOMPARE(MeasurementDecoder::statusText(uint16_t(word)), expected);
        }
        QCOMPARE(MeasurementDecoder::statusText(0xFFFF), QString("0b1111111111111111 - 0xFFFF"));
    }

    // Texts are translated again when the language or the edition changes, and only then.
    void textCacheFollowsTheLanguage()
    {
        int calls = 0;
        QString suffix = "en";
        // Captures by reference, so a new suffix shows in texts translated after the change, and
        // calls counts every translation.
        const Translate translate = [&](const QString& keyword) {
            ++calls;
            return keyword + "/" + suffix;
        };
        DecoderTextCache cache;
        QCOMPARE(cache.texts({1, 0}, translate).averageTypes, QStringList({"Disabled/en", "Enabled/en", "Hourly/en"}));
        // The number follows from the size of the code tables and is not fixed here. What matters
        // is that repeating the same key adds nothing and each new key adds this number once more.
        const int perLanguage = calls;
        QVERIFY(perLanguage > 0);
        cache.texts({1, 0}, translate);
        QCOMPARE(calls, perLanguage);
        suffix = "de";
        QCOMPARE(cache.texts({2, 0}, translate).analogOutputs.first(), QString("WIs/de"));
        QCOMPARE(calls, 2 * perLanguage);
        suffix = "edition";
        // Index 3 is hardware model 4 and 21 is the model code. The single suffix shows that the
        // joined keyword was translated as a whole. Just the second number of the key differs from
        // the call before, and that must be enough.
        QCOMPARE(cache.texts({2, 1}, translate).correlativeModels[3][21], QString("Mix35Mix21/edition"));
        QCOMPARE(calls, 3 * perLanguage);
    }

    void mapsKeepTheirOrder_data()
    {
        QTest::addColumn<bool>("validation");
        QTest::newRow("normal") << false;
        QTest::newRow("validation") << true;
    }
    void mapsKeepTheirOrder()
    {
        QFETCH(bool, validation);
        const auto result = MeasurementDecoder::decode(plausibleImage(), validation, context());
        QVERIFY(result.snapshot);
        // Lists compare by position, so this checks the order as well as the names.
        QCOMPARE(result.snapshot->DataDict.keys(), validation ? Defines::outputValuesVal : Defines::outputValues);
        // A copy, so the list in Defines is left as it is. Unit goes in right before
        // FirmwareVersion, where the snapshot is expected to hold it.
        QStringList params = Defines::outputParams;
        params.insert(params.indexOf("FirmwareVersion"), "Unit");
        QCOMPARE(result.snapshot->ParamDict.keys(), params);
        QCOMPARE(result.snapshot->ZelRawDict.keys(), Defines::zelRawValues);
        // The outer parentheses are needed, since the macro would otherwise split the braced list
        // at its commas.
        QCOMPARE(result.inputs, (std::array<double, 3>{1.0, 2.0, 0.5}));
    }
};

// Runs the slots without creating an application object. The .moc include has to follow the class,
// because Q_OBJECT in a .cpp file needs moc's output compiled in the same unit.
QTEST_APPLESS_MAIN(TestMeasurementDecoder)
#include "test_measurement_decoder.moc"
