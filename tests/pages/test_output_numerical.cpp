/*
 * Feeds hand-built snapshots to a numerical output page and compares the texts its labels then
 * show. One client serves the whole run, while init builds a new session and page for each test
 * and cleanup tears them down. Most tests call setData on the page directly with a value map and a
 * parameter map, and one goes through the session to cover the hand-over. Labels are found by the
 * position of their key in the Defines lists, so the page has to build them in that order. The
 * language object is shared by the whole process and is therefore put back after each test.
 */
#include "Client.h"
#include "Defines.h"
#include "Language.h"
#include "LiveSession.h"
#include "NumericalData.h"
#include "NumericalParam.h"
#include "OutputNumerical.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Register texts are the prefix 0b and sixteen digits, highest bit first: bit 15 is the first
// digit after the prefix and bit 7 the ninth.
const QString quiet = "0b0000000000000000";
const QString boosting = "0b1000000000000000";    // status 1 bit 15
const QString co2Missing = "0b0000000010000000";  // status 2 bit 7

SnapshotValue toValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::LongLong)
        return value.toLongLong();
    return value.toDouble();
}

// Builds a minimal parameter map for setData. Both registers default to no bit set, so a row names
// a status only when it matters.
SnapshotMap params(int unit, const QString& status1 = quiet, const QString& status2 = quiet)
{
    SnapshotMap map;
    map.insert("Status1Register", status1);
    map.insert("Status2Register", status2);
    map.insert("Unit", (long long)unit);
    return map;
}

}  // namespace

class TestOutputNumerical : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;
    // Members are destroyed in reverse order, so the page goes before the session and the session
    // before the client they were built with.
    std::unique_ptr<LiveSession> session;  // not started: the test hands the snapshots over
    std::unique_ptr<OutputNumerical> page;

    // The page's parts as a user finds them: by what they are and their names.
    NumericalData* shownValues() const { return page->findChild<NumericalData*>(); }
    NumericalParam* shownParams() const { return page->findChild<NumericalParam*>(); }
    // The key must be in Defines::outputValues: for any other key indexOf gives -1, which is no
    // valid index into the labels.
    QLabel* valueLabel(const QString& key) { return shownValues()->valuesLabels[Defines::outputValues.indexOf(key)]; }
    QLabel* unitLabel(const QString& key) { return shownValues()->unitsLabels[Defines::outputValues.indexOf(key)]; }
    QLabel* paramLabel(const QString& key) { return shownParams()->valuesLabels[Defines::outputParams.indexOf(key)]; }

private slots:
    void initTestCase()
    {
        // Loaded before the client is made, so that texts translated during construction find
        // their language.
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
    }
    // A new page per test matters because the page remembers state between calls, such as the last
    // unit code and the texts of keys that a snapshot leaves out.
    void init()
    {
        session = std::make_unique<LiveSession>(*client);
        page = std::make_unique<OutputNumerical>(*client, *session);
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        page.reset();
        session.reset();
        // languageChangeRetitlesOnly switches to language 2. Without this reset the tests that run
        // later would meet that language.
        Language::instance().current_language = 1;
        Language::instance().current_connection_type = 2;
    }

    void beforeAnySnapshot()
    {
        for (int i = 0; i < Defines::outputValues.size(); ++i) {
            QCOMPARE(shownValues()->valuesLabels[i]->text(), QString("0"));
            // A page that has seen no data already shows the units of code 1, in the order of
            // outputValues.
            QCOMPARE(shownValues()->unitsLabels[i]->text(), Defines::unitText(1, i));
            QCOMPARE(shownValues()->dataLabels[i]->text(), Language::instance().translate(Defines::outputValues[i]));
        }
        for (QLabel* label : shownParams()->valuesLabels)
            QCOMPARE(label->text(), QString("0"));
        QCOMPARE(shownParams()->paramLabels.size(), 23);
        // A literal beside the computed comparison above, so that a wrong entry in unitText itself
        // is noticed too.
        QCOMPARE(unitLabel("Hs")->text(), QString("MJ/m³"));
        QCOMPARE(page->findChild<QLabel*>("loginInfoLabel")->text(), Language::instance().translate("InfoNotLogin"));
        QVERIFY(session->sameDevice());
    }

    // Screen readers read each value label's own text, labelled by the name beside it.
    void valuesReadableBesideTheirNames()
    {
        SnapshotMap data;
        data.insert("Hs", 39.87654);
        page->setData(data, params(1));
        QLabel* value = valueLabel("Hs");
        // With no accessible name set, Qt offers the label's own text as its name. A fixed name
        // here would hide the changing value from a screen reader.
        QVERIFY(value->accessibleName().isEmpty());
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(value);
        QVERIFY(interface);
        QCOMPARE(interface->text(QAccessible::Name), QString("39.877"));
        // Qt derives this relation from the buddy of the neighbouring label, so a name label
        // without its buddy would leave the list empty.
        const auto labelledBy = interface->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.first().first->object(), shownValues()->dataLabels[0]);
        QCOMPARE(shownParams()->paramLabels[0]->buddy(), shownParams()->valuesLabels[0]);
    }

    void valueTexts_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("status1");
        QTest::addColumn<QString>("status2");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Adds one table row. Arguments after the expected text are the two status registers, both
        // quiet unless given.
        auto row = [&](const char* name, int unit, const char* key, QVariant value, const QString& expected,
                       const QString& status1 = quiet, const QString& status2 = quiet) {
            QTest::newRow(name) << unit << QString(key) << value << status1 << status2 << expected;
        };
        row("Hs rounded to 3", 1, "Hs", 39.87654, "39.877");
        row("Hs drops trailing zeros", 1, "Hs", 39.12, "39.12");
        row("Hs whole keeps one decimal", 2, "Hs", 40.0, "40.0");
        row("Hs unit 4 quarter", 4, "Hs", 0.25, "0.25");
        // Under unit code 4 the energy values keep six decimals instead of three, as 1/3 gives
        // 0.333333. The next row fits in six decimals but is written with an exponent.
        row("WIi unit 4 third", 4, "WIi", 1.0 / 3, "0.333333");
        row("Hi unit 4 tiny in exponent form", 4, "Hi", 0.00001, "1e-05");
        row("Density 4 decimals", 1, "Density", 0.7654321, "0.7654");
        // Codes 1 and 2 expect the pressure divided by 100 and rounded to two decimals: 1013.256
        // becomes 10.13256 and shows as 10.13.
        row("Pressure unit 1 divided", 1, "Pressure", 950.0, "9.5");
        row("Pressure unit 2 divided and rounded", 2, "Pressure", 1013.256, "10.13");
        // The marker -1 has to be recognised on the raw value, since after the division it would
        // be -0.01 and look like a reading.
        row("Pressure unit 1 no value", 1, "Pressure", -1.0, "N/A");
        row("Pressure unit 3", 3, "Pressure", 14.69594, "14.696");
        row("Pressure unknown unit not divided", 7, "Pressure", 950.0, "950.0");
        row("Temperature", 1, "Temperature", 21.456, "21.46");
        row("AFR", 1, "AFR", 9.5, "9.5");
        // For N2 the whole part decides: 0.6 truncates to 0 and -1.5 to -1, both shown as N/A,
        // while 1.0 and -2.0 are shown as numbers.
        row("N2 below one", 1, "N2", 0.6, "N/A");
        row("N2 one", 1, "N2", 1.0, "1.0");
        row("N2 minus one", 1, "N2", -1.0, "N/A");
        row("N2 minus 1.5 truncates to -1", 1, "N2", -1.5, "N/A");
        row("N2 minus two", 1, "N2", -2.0, "-2.0");
        // Rows with the boosting bit expect the same text as their quiet twins, so that bit must
        // not alter how a value is worded.
        row("N2 below one boosting", 1, "N2", 0.6, "N/A", boosting);
        row("N2 normal boosting", 1, "N2", 5.0, "5.0", boosting);
        row("MN zero", 1, "MN", 0.0, "N/A");
        row("MN normal", 1, "MN", 82.456, "82.46");
        row("H2 minus one", 1, "H2", -1.0, "N/A");
        row("H2 minus one boosting", 1, "H2", -1.0, "N/A", boosting);
        // Unlike N2, an H2 value below one is a reading and stays visible.
        row("H2 below one", 1, "H2", 0.5, "0.5");
        row("O2 integer marker", 1, "O2", QVariant::fromValue(-1LL), "N/A");
        row("O2 integer marker boosting", 1, "O2", QVariant::fromValue(-1LL), "N/A", boosting);
        row("H2S integer marker", 1, "H2S", QVariant::fromValue(-1LL), "N/A");
        row("H2S integer value", 1, "H2S", QVariant::fromValue(5LL), "5");
        row("CO2 normal", 1, "CO2", 1.234, "1.23");
        // The status bit outranks the number: 1.234 is a usable value, yet N/A is expected while
        // bit 7 of status 2 is set.
        row("CO2 missing", 1, "CO2", 1.234, "N/A", quiet, co2Missing);
        row("CO2 missing boosting", 1, "CO2", 1.234, "N/A", boosting, co2Missing);
        row("not a number", 1, "Hs", nan, "N/A");
        row("infinite", 1, "WIs", std::numeric_limits<double>::infinity(), "N/A");
        // This text ends after its prefix, so there is no digit for bit 15 to be read from.
        row("short status text is no boost", 1, "H2", -1.0, "N/A", "0b");
    }
    void valueTexts()
    {
        QFETCH(int, unit);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, status1);
        QFETCH(QString, status2);
        QFETCH(QString, expected);
        SnapshotMap data;
        data.insert(key, toValue(value));
        // The map holds a single key, so the expected text can come from no other entry.
        page->setData(data, params(unit, status1, status2));
        QCOMPARE(valueLabel(key)->text(), expected);
    }

    void unitsFollowTheUnitCode_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("expected");  // Hs, Density, Temperature, Pressure, CO2, H2S
        QTest::newRow("1") << 1 << QStringList{"MJ/m³", "kg/m³", "°C", "mbar", "mol %", "ppm"};
        QTest::newRow("2") << 2 << QStringList{"KWh/m³", "kg/m³", "°C", "mbar", "mol %", "ppm"};
        QTest::newRow("3") << 3 << QStringList{"Btu(IT)/scf", "lb/scf", "°F", "psi", "mol %", "ppm"};
        QTest::newRow("4") << 4 << QStringList{"Therm(U.S)/scf", "lb/scf", "°F", "psi", "mol %", "ppm"};
        // A code outside 1 to 4 empties the unit labels rather than leaving the previous units
        // standing.
        QTest::newRow("unknown shows none") << 9 << QStringList{"", "", "", "", "", ""};
    }
    void unitsFollowTheUnitCode()
    {
        QFETCH(int, unit);
        QFETCH(QStringList, expected);
        // The value map is empty, which shows that the units depend on the parameters alone.
        page->setData({}, params(unit));
        const QStringList keys{"Hs", "Density", "Temperature", "Pressure", "CO2", "H2S"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(unitLabel(keys[i])->text(), expected[i]);
        QCOMPARE(unitLabel("Z")->text(), QString());
    }

    // Without a unit entry the labels keep their units and the numbers keep the last unit code.
    void missingUnitKeepsTheLastCode()
    {
        page->setData({}, params(3));
        SnapshotMap data;
        data.insert("Pressure", 14.69594);
        page->setData(data, SnapshotMap{});
        QCOMPARE(unitLabel("Pressure")->text(), QString("psi"));
        // Shows that code 3 was kept: under code 1 the value would have been divided to 0.1469594
        // and shown as 0.15.
        QCOMPARE(valueLabel("Pressure")->text(), QString("14.696"));
    }

    void deviceInformation()
    {
        // Parameters are shown as they come, without the rounding of the measured values:
        // 100.12345 keeps its five decimals and a serial number text its leading zeros.
        SnapshotMap p;
        p.insert("ReferenceConditions", QString("[15:0]"));
        p.insert("ViscositySensorID", 4711LL);
        p.insert("Status1Register", quiet);
        p.insert("4mAEquivalent", 4.0);
        p.insert("20mAEquivalent", 100.12345);
        p.insert("FirmwareVersion", 0LL);
        p.insert("QuillonNimboSerialNumber", QString("0012345"));
        p.insert("Unit", 1LL);
        page->setData({}, p);
        QCOMPARE(paramLabel("ReferenceConditions")->text(), QString("[15:0]"));
        QCOMPARE(paramLabel("ViscositySensorID")->text(), QString("4711"));
        QCOMPARE(paramLabel("Status1Register")->text(), quiet);
        QCOMPARE(paramLabel("4mAEquivalent")->text(), QString("4.0"));
        QCOMPARE(paramLabel("20mAEquivalent")->text(), QString("100.12345"));
        QCOMPARE(paramLabel("FirmwareVersion")->text(), QString("0"));
        QCOMPARE(paramLabel("QuillonNimboSerialNumber")->text(), QString("0012345"));
        QCOMPARE(paramLabel("MNModel")->text(), QString("0"));  // absent: untouched
    }

    // The validation value set has no O2 and H2S: those keep their texts, the rest update.
    void validationSetKeepsO2AndH2S()
    {
        SnapshotMap normal;
        // The two sets use different numbers, 12.5 and 7.25, so an updated label can be told from
        // one left over from the first call.
        for (const QString& key : Defines::outputValues)
            normal.insert(key, key == "O2" || key == "H2S" ? SnapshotValue(-1LL) : SnapshotValue(12.5));
        page->setData(normal, params(1));
        SnapshotMap validation;
        for (const QString& key : Defines::outputValuesVal)
            validation.insert(key, 7.25);
        page->setData(validation, params(1));
        QCOMPARE(valueLabel("O2")->text(), QString("N/A"));
        QCOMPARE(valueLabel("H2S")->text(), QString("N/A"));
        QCOMPARE(valueLabel("Hs")->text(), QString("7.25"));
        QCOMPARE(valueLabel("N2")->text(), QString("7.25"));
    }

    // What the session hands over is what the page shows.
    void showsWhatTheSessionHandsOver()
    {
        MeasurementSnapshot snapshot;
        snapshot.DataDict.insert("Hs", 40.0);
        snapshot.ParamDict.insert("QuillonNimboSerialNumber", QString("1234567"));
        // The labels are compared straight after this call, so the page has to be updated before
        // takeSnapshot returns, without help from the event loop.
        session->takeSnapshot(snapshot);
        QCOMPARE(valueLabel("Hs")->text(), QString("40.0"));
        QCOMPARE(paramLabel("QuillonNimboSerialNumber")->text(), QString("1234567"));
    }

    void languageChangeRetitlesOnly()
    {
        SnapshotMap data;
        data.insert("Hs", 39.87654);
        page->setData(data, params(1));
        Language::instance().current_language = 2;
        page->update_text();
        QCOMPARE(page->findChild<QGroupBox*>("reportedValuesGroup")->title(),
                 Language::instance().translate("REPORTEDVALUES"));
        // The literal proves that the language really changed; comparing with translate alone
        // would also pass if both sides stayed in the first language.
        QCOMPARE(page->findChild<QGroupBox*>("reportedValuesGroup")->title(), QString("MESSWERTE"));
        QCOMPARE(page->findChild<QGroupBox*>("deviceInformationGroup")->title(),
                 Language::instance().translate("DEVICEINFORMATION"));
        QCOMPARE(shownValues()->dataLabels[0]->text(), Language::instance().translate("Hs"));
        QCOMPARE(shownParams()->paramLabels[0]->text(), Language::instance().translate("ReferenceConditions"));
        // The number was formatted before the switch and must survive update_text, which gets no
        // data to format it from again.
        QCOMPARE(valueLabel("Hs")->text(), QString("39.877"));
        page->updateLoginInfo("Level 3");
        QCOMPARE(page->findChild<QLabel*>("loginInfoLabel")->text(), QString("Level 3"));
    }
};

QTEST_MAIN(TestOutputNumerical)
#include "test_output_numerical.moc"
