#include "Defines.h"
#include "MeasurementDecoder.h"
#include "NumberText.h"
#include "RegisterImageBuilder.h"

#include <QtTest>
#include <cmath>
#include <limits>

using Patches = QList<QPair<int, int>>;  // register, value
using Expect = QList<QPair<QString, QString>>;  // flattened name, text

namespace {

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
    QMap<QString, QString> out;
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
    out["flags"] = !result.flags ? "-"
                                 : QString("boost=%1 co2z=%2 co2s=%3 ch4z=%4 ch4s=%5")
                                       .arg(result.flags->sensorBoosting).arg(result.flags->CO2Zeroed)
                                       .arg(result.flags->CO2Spanned).arg(result.flags->CH4Zeroed)
                                       .arg(result.flags->CH4Spanned);
    out["boardId"] = result.boardId.value_or("-");
    out["settings"] = result.settings ? "yes" : "no";
    if (result.settings) {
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

DecodeContext context(bool refreshed = false)
{
    DecodeContext c;
    c.settingsRefreshed = refreshed;
    c.hardwareModelNames = {"Base", "Hydrogen", "Carbon", "Wide"};
    c.translate = [](const QString& keyword) { return "T(" + keyword + ")"; };
    return c;
}

Patches realPatch(int address, double value)
{
    RegisterImage image{};
    putReal(image, address, value);
    return {{address, image[size_t(address)]}, {address + 1, image[size_t(address) + 1]}};
}

}  // namespace

class TestMeasurementDecoder : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<Patches>("patches");
        QTest::addColumn<bool>("validation");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<Expect>("expect");

        QTest::newRow("plausible image") << Patches{} << false << false << Expect{
            {"error", "none"}, {"snapshot", "yes"}, {"Data/WIs", "r:10.0"}, {"Data/O2", "r:-1.0"},
            {"Data/H2S", "r:-1.0"}, {"Param/QuillonNimboTime", "t:09:05:00"},
            {"Param/QuillonNimboDate", "t:2024.07.04"}, {"Param/FirmwareVersion", "t:v4.0.4b12"},
            {"Param/ReferenceConditions", "t:[15:0]"}, {"Param/Unit", "i:1"},
            {"Param/ViscositySensorID", "i:777"}, {"Param/4-20mAOutputParameter", "t:T(Hs)"},
            {"Param/ModbusMovingAverage", "t:T(Enabled)"}, {"Param/4-20mAMovingAverage", "t:T(Disabled)"},
            {"Param/CorrelativeModel", "t:T(Mix06)"}, {"Param/MNModel", "t:MNISO"},
            {"Param/20mAEquivalent", "r:20.12346"}, {"Param/4mAEquivalent", "r:0.0"},
            {"Param/QuillonNimboModbusAddress", "t:18"}, {"Param/NimboBoardSerial", "t:987654321"},
            {"Param/QuillonNimboHardwareModel", "t:Base"}, {"Param/QuillonNimboSerialNumber", "t:1234567"},
            {"Raw/dpMin", "i:162"}, {"Raw/normTau", "r:21.875"}, {"hardware", "Mix00"},
            {"tcId", "0xaaaabbbbccccddddeeeeff"}, {"Param/TCDSensorID", "t:0xaaaabbbbccccddddeeeeff"},
            {"flags", "boost=0 co2z=0 co2s=0 ch4z=0 ch4s=0"}, {"settings", "no"}};
        QTest::newRow("words in the other order") << Patches{{0, 0x4120}, {1, 0x0000}} << false << false
            << Expect{{"Data/WIs", "r:2.336244799722335e-41"}};
        QTest::newRow("firmware 312 takes the TC ID beside the status") << Patches{{68, 312}, {29, 0x0045}}
            << false << false << Expect{{"Param/FirmwareVersion", "t:v3.1.2b5"},
                                        {"tcId", "0x000123456789abcdef0123"}, {"settings", "no"}};
        QTest::newRow("firmware 99 has version 0") << Patches{{68, 99}} << false << false
            << Expect{{"Param/FirmwareVersion", "i:0"}, {"tcId", "0xaaaabbbbccccddddeeeeff"}};
        QTest::newRow("serial 42 padded") << realPatch(74, 42.0) << false << false
            << Expect{{"serial", "0000042"}, {"Param/QuillonNimboSerialNumber", "t:0000042"}};
        QTest::newRow("serial of 8 digits kept") << realPatch(74, 12345678.0) << false << false
            << Expect{{"serial", "12345678"}};
        QTest::newRow("serial truncated toward zero") << realPatch(74, 41.75) << false << false
            << Expect{{"serial", "0000041"}};
        QTest::newRow("hardware model 0 taken as 1") << Patches{{73, 0}} << false << false
            << Expect{{"hardware", "Mix00"}, {"Param/QuillonNimboHardwareModel", "t:Base"}};
        QTest::newRow("hardware model 9 taken as 1") << Patches{{73, 9}} << false << false
            << Expect{{"hardware", "Mix00"}};
        QTest::newRow("hardware model 2 names Mix21 after itself") << Patches{{73, 2}, {67, 21}} << false << false
            << Expect{{"hardware", "Mix06"}, {"Param/QuillonNimboHardwareModel", "t:Hydrogen"},
                      {"Param/CorrelativeModel", "t:T(Mix06Mix21)"}};
        QTest::newRow("status 0x8001") << Patches{{46, 0x8001}} << false << false
            << Expect{{"Param/Status1Register", "t:0b1000000000000001 - 0x8001"},
                      {"flags", "boost=1 co2z=0 co2s=0 ch4z=0 ch4s=0"}};
        QTest::newRow("calibration flags") << Patches{{47, 0x6000}, {40, 0x0006}} << false << false
            << Expect{{"flags", "boost=0 co2z=1 co2s=1 ch4z=1 ch4s=1"},
                      {"Param/Status2Register", "t:0b0110000000000000 - 0x6000"}};
        QTest::newRow("imperial reference") << realPatch(21, 60.0) + realPatch(23, 14.696) << false << false
            << Expect{{"Param/ReferenceConditions", "t:[60:14.696]"}};
        QTest::newRow("output code 0 wraps to N2") << Patches{{66, 0}} << false << false
            << Expect{{"Param/4-20mAOutputParameter", "t:T(N2)"}};
        QTest::newRow("output code 17 is N2") << Patches{{66, 17}} << false << false
            << Expect{{"Param/4-20mAOutputParameter", "t:T(N2)"}};
        QTest::newRow("output code 18 stops") << Patches{{66, 18}, {70, 101}} << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}, {"serial", "1234567"},
                      {"passwordResult", "101"}, {"settings", "no"}};
        QTest::newRow("averaging code 3 stops") << Patches{{25, 3}, {46, 0x8000}} << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}, {"flags", "boost=1 co2z=0 co2s=0 ch4z=0 ch4s=0"}};
        QTest::newRow("model code 35 stops") << Patches{{67, 35}} << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        QTest::newRow("MN model 2 stops") << Patches{{39, 2}} << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        QTest::newRow("NaN serial stops before the password result") << realPatch(74, std::nan("")) << false << false
            << Expect{{"error", "stopped"}, {"serial", "-"}, {"passwordResult", "-"}, {"tcId", "-"}};
        QTest::newRow("infinite granularity stops") << realPatch(54, INFINITY) << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}, {"serial", "1234567"}};
        QTest::newRow("huge custom models stop") << realPatch(80, 1e30) << false << false
            << Expect{{"error", "stopped"}, {"snapshot", "no"}};
        QTest::newRow("granted level takes the settings") << Patches{{70, 101}} + realPatch(54, 60.9) << false << false
            << Expect{{"settings", "yes"}, {"settings/correlative_model", "T(Mix06)"},
                      {"settings/reference_condition", "[15:0]"}, {"settings/avg_granularity", "60"},
                      {"settings/custom_models", "7"}, {"settings/analog_max", "20.12346"},
                      {"settings/fv_str", "404"}, {"settings/flags1", "2"},
                      {"settings/Nimbo_serial_ID_str", "1234567"}};
        QTest::newRow("level 5 takes the settings") << Patches{{70, 105}} << false << false << Expect{{"settings", "yes"}};
        QTest::newRow("settings not retaken") << Patches{{70, 101}} << false << true << Expect{{"settings", "no"}};
        QTest::newRow("refused 111 takes no settings") << Patches{{70, 111}} << false << false << Expect{{"settings", "no"}};
        QTest::newRow("refused 222 takes no settings") << Patches{{70, 222}} << false << false << Expect{{"settings", "no"}};
        QTest::newRow("validation value set") << Patches{} << true << false
            << Expect{{"Data/NormalizedViscosity", "r:1.125"}, {"Data/NormalizedThermalConductivity", "r:0.875"},
                      {"Data/Time constant", "r:3.5"}, {"Data/Transfer", "r:0.25"}};
    }

    void decode()
    {
        QFETCH(Patches, patches);
        QFETCH(bool, validation);
        QFETCH(bool, refreshed);
        QFETCH(Expect, expect);
        RegisterImage image = plausibleImage();
        for (const auto& [address, value] : patches)
            image[size_t(address)] = uint16_t(value);
        const auto flat = flatten(MeasurementDecoder::decode(image, validation, context(refreshed)));
        for (const auto& [name, expected] : expect)
            QCOMPARE(flat.value(name, "<absent>"), expected);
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
        QCOMPARE(result.snapshot->DataDict.keys(), validation ? Defines::outputValuesVal : Defines::outputValues);
        QStringList params = Defines::outputParams;
        params.insert(params.indexOf("FirmwareVersion"), "Unit");
        QCOMPARE(result.snapshot->ParamDict.keys(), params);
        QCOMPARE(result.snapshot->ZelRawDict.keys(), Defines::zelRawValues);
        QCOMPARE(result.inputs, (std::array<double, 3>{1.0, 2.0, 0.5}));
    }
};

QTEST_APPLESS_MAIN(TestMeasurementDecoder)
#include "test_measurement_decoder.moc"
