// The graph's default range table: the lookup's rules on small tables in a temp folder, and the
// shipped table (Images/AnalogMinMax.csv beside the program) against every combination a device
// can report.
#include "AnalogMinMax.h"
#include "Defines.h"
#include "GasModel.h"
#include "ImagePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAnalogMinMax : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString writeTable(const QByteArray& text)
    {
        const QString path = dir.filePath("AnalogMinMax.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text);
        return path;
    }

private slots:
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        const QByteArray co2 = "CO2;15/15;_;0;10\n";
        QTest::newRow("match") << co2 << "CO2"
                               << "[15:15]" << 1 << true << 0.0 << 10.0;
        QTest::newRow("same row for every unit code") << co2 << "CO2"
                                                      << "[15:15]" << 4 << true << 0.0 << 10.0;
        QTest::newRow("first matching row wins") << QByteArray("CO2;15/15;_;1;2\nCO2;15/15;_;3;4\n") << "CO2"
                                                 << "[15:15]" << 1 << true << 1.0 << 2.0;
        QTest::newRow("header and comment never match")
            << QByteArray("name;reference;unit;min;max\n# CO2;15/15;_;7;8\n" + co2) << "CO2"
            << "[15:15]" << 1 << true << 0.0 << 10.0;
        QTest::newRow("short line passed over") << QByteArray("CO2;15/15;_;1\n\n" + co2) << "CO2"
                                                << "[15:15]" << 1 << true << 0.0 << 10.0;
        QTest::newRow("non-numeric line passed over") << QByteArray("CO2;15/15;_;low;high\n" + co2) << "CO2"
                                                      << "[15:15]" << 1 << true << 0.0 << 10.0;
        QTest::newRow("empty range passed over") << QByteArray("CO2;15/15;_;5;5\n" + co2) << "CO2"
                                                 << "[15:15]" << 1 << true << 0.0 << 10.0;
        QTest::newRow("further fields ignored, quotes read") << QByteArray("\"CO2\";15/15;_;0.5;9.5;note\n") << "CO2"
                                                             << "[15:15]" << 1 << true << 0.5 << 9.5;
        QTest::newRow("air unit with its cube in UTF-8") << QByteArray("AFR;60/14.73;m\xC2\xB3;6;12\n") << "AFR"
                                                         << "[60:14.73]" << 3 << true << 6.0 << 12.0;
        QTest::newRow("unit text by code")
            << QByteArray("HHV;00/00;MJ/m3;1;2\nHHV;00/00;therm(U.S)/scf;0.007;0.013\n") << "Hs"
            << "[0:0]" << 4 << true << 0.007 << 0.013;
        QTest::newRow("kWh in lower case") << QByteArray("WI;25/20;kWh/m3;10;16\n") << "WIs"
                                           << "[25:20]" << 2 << true << 10.0 << 16.0;
        QTest::newRow("temperature in degF") << QByteArray("Temperature;20/20;degF;10;140\n") << "Temperature"
                                             << "[20:20]" << 3 << true << 10.0 << 140.0;
        QTest::newRow("no matching row") << co2 << "N2"
                                         << "[15:15]" << 1 << false << 0.0 << 0.0;
        QTest::newRow("other reference condition") << co2 << "CO2"
                                                   << "[15:0]" << 1 << false << 0.0 << 0.0;
        QTest::newRow("reference condition outside the ten") << QByteArray("CO2;;_;0;10\n") << "CO2"
                                                             << "[99:0]" << 1 << false << 0.0 << 0.0;
        QTest::newRow("unit code 0") << co2 << "CO2"
                                     << "[15:15]" << 0 << false << 0.0 << 0.0;
        QTest::newRow("unit code 5") << co2 << "CO2"
                                     << "[15:15]" << 5 << false << 0.0 << 0.0;
    }
    void lookup()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, key);
        QFETCH(QString, reference);
        QFETCH(int, unit);
        QFETCH(bool, found);
        QFETCH(double, min);
        QFETCH(double, max);
        AnalogMinMax ranges;
        QVERIFY(ranges.read_analog_min_max_csv(writeTable(table)));
        const std::optional<AnalogMinMax::Range> range = ranges.find(key, reference, unit);
        QCOMPARE(range.has_value(), found);
        if (found) {
            QCOMPARE(range->min, min);
            QCOMPARE(range->max, max);
        }
    }

    void missingFileGivesNoRows()
    {
        AnalogMinMax ranges;
        QString error;
        QVERIFY(!ranges.read_analog_min_max_csv(dir.filePath("none.csv"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ranges.find("CO2", "[15:15]", 1));
    }

    // Every value, reference condition and unit code a device can report has its own range.
    void shippedTableCoversEveryCombination()
    {
        AnalogMinMax ranges;
        QVERIFY(ranges.read_analog_min_max_csv(ImagePath::file("AnalogMinMax.csv")));
        QCOMPARE(AnalogMinMax::refConditions.size(), size_t(10));
        QStringList missing;
        for (const QString& key : Defines::outputValues)
            for (const auto& [device, table] : AnalogMinMax::refConditions)
                for (int unit = 1; unit <= 4; ++unit)
                    if (!ranges.find(key, device, unit))
                        missing.append(QString("%1 %2 unit %3").arg(key, device).arg(unit));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join("; ")));
    }

    // Each row of the shipped table is one the lookup can reach, and only the first of its kind.
    void shippedTableHasNoDeadRows()
    {
        AnalogMinMax ranges;
        QVERIFY(ranges.read_analog_min_max_csv(ImagePath::file("AnalogMinMax.csv")));
        QSet<QString> reachable, seen;
        for (const QString& key : Defines::outputValues)
            for (const auto& [device, table] : AnalogMinMax::refConditions)
                for (int unit = 1; unit <= 4; ++unit)
                    reachable.insert(AnalogMinMax::rangeName(key) + ';' + table + ';'
                                     + AnalogMinMax::unitText(key, unit));
        QStringList problems;
        for (const QStringList& row : ranges.rows()) {
            const QString combination = row.mid(0, 3).join(';');
            if (!reachable.contains(combination))
                problems.append(combination + " is never looked up");
            else if (seen.contains(combination))
                problems.append(combination + " repeated");
            seen.insert(combination);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // The simulated sensor's gas over an hour, and a blend with a fifth of hydrogen, stay well
    // inside the default ranges under every reference condition and unit system: the live curve
    // is never drawn on the frame.
    void gasesLieWellInside()
    {
        using namespace nimbo::sim;
        AnalogMinMax ranges;
        QVERIFY(ranges.read_analog_min_max_csv(ImagePath::file("AnalogMinMax.csv")));
        GasComposition blend;
        blend = {0.78, 0.02, 0.0, 0.2, 0.0, 0.0};
        QStringList problems;
        for (int code = 1; code <= 10; ++code) {
            const ReferenceCondition reference = *GasModel::reference(code);
            const QString device = AnalogMinMax::refConditions[size_t(code - 1)].first;
            for (int unit = 1; unit <= 4; ++unit) {
                for (int minute = 0; minute <= 60; ++minute) {
                    const GasComposition gas = minute == 60 ? blend : GasModel::composition(minute * 60.0, 0);
                    const GasValues v = GasModel::values(gas, unit, reference, 22, 1013);
                    const double pressure = unit <= 2 ? v.pressure / 100 : v.pressure;
                    const std::vector<std::pair<QString, double>> shown = {{"Hs", v.hs},
                                                                           {"Hi", v.hi},
                                                                           {"WIs", v.wis},
                                                                           {"WIi", v.wii},
                                                                           {"Density", v.density},
                                                                           {"RelativeDensity", v.relativeDensity},
                                                                           {"Z", v.z},
                                                                           {"AFR", v.afr},
                                                                           {"MN", v.methaneNumber},
                                                                           {"CO2", v.carbonDioxide},
                                                                           {"H2", v.hydrogen},
                                                                           {"N2", v.nitrogen},
                                                                           {"Temperature", v.temperature},
                                                                           {"Pressure", pressure}};
                    for (const auto& [key, value] : shown) {
                        const auto range = ranges.find(key, device, unit);
                        QVERIFY(range);
                        const double room = (range->max - range->min) * 0.05;
                        // Contents may sit at zero, the bottom of their range.
                        const double floor = range->min == 0 ? 0 : range->min + room;
                        if (value < floor || value > range->max - room)
                            problems.append(QString("%1 %2 unit %3 minute %4: %5 in %6..%7")
                                                .arg(key, device)
                                                .arg(unit)
                                                .arg(minute)
                                                .arg(value)
                                                .arg(range->min)
                                                .arg(range->max));
                    }
                }
            }
        }
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join("; ")));
    }
};

QTEST_MAIN(TestAnalogMinMax)
#include "test_analog_min_max.moc"
