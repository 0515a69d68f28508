// The configuration form's rules without widgets, as tables: the device's read-back to what the
// form shows and vouches for, the shown values to the range refusal or the writes and the fields
// left out. The project's own language table gives the texts.
#include "ConfigurationDraft.h"
#include "Defines.h"
#include "Language.h"
#include "PlaceholderText.h"

#include <QtTest>
#include <functional>

using Field = ConfigurationDraft::Field;
using Change = std::function<void(SettingsSnapshot&)>;
using Edit = std::function<void(ConfigurationDraft::Values&)>;
// Test columns store their values through Qt's meta-type system, so each non-Qt type used in
// addColumn() and QFETCH() must be declared here, at global scope and ahead of the first use.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Configuration)

namespace {

// Looks the keyword up in the language table, so expectations are written as keywords and hold
// whatever wording the table gives. It is called from inside test functions, by which time the
// test object has already called Language::instance(1).
QString text(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
// Takes a braced list of values, as in text("ErrModbusRange", {"248"}), and puts them into the
// looked-up text the way PlaceholderText does.
QString text(const char* keyword, const QStringList& values) { return PlaceholderText::fill(text(keyword), values); }

// A device as the client reads it at a login: everything the form can show.
SettingsSnapshot device()
{
    // Model, averages and output parameter arrive as translated texts, the unit as a code, the
    // serial and firmware as strings. Each test takes a fresh copy and changes what it needs, so
    // no row can affect the next.
    SettingsSnapshot s;
    s.correlative_model = text("Mix06");
    s.reference_condition = "[15:0]";
    s.measurement_unit = 2;
    s.Nimbo_modbus_addr = "18";
    s.mov_avg_Modbus = text("Enabled");
    s.mov_avg_Modbus_count = 10;
    s.mov_avg_analog = text("Disabled");
    s.mov_avg_analog_count = 5;
    s.analog_output = text("Hs");
    s.analog_min = 30;
    s.analog_max = 60.5;
    s.min_DAC = 800;
    s.max_DAC = 4000;
    // The digits are read from the left. The first three stand for Mix00, Mix06 and Mix07, where 1
    // means available; further digits would add models. 111 therefore gives the three base models
    // with none marked.
    s.available_models = 111;
    s.custom_models = 0;
    s.avg_granularity = 30;
    s.mn_model = "MNEN 16726:2015";
    s.Nimbo_serial_ID_str = "1234";
    s.fv_str = "404";
    return s;
}

// What the form shows after `shown`, with the fields the read-back left alone at their defaults.
ConfigurationDraft::Values valuesOf(const ConfigurationDraft::ReadBack& shown)
{
    // Copies the fields the read-back set and falls back to a default for the rest. Such a default
    // can look like a real choice, for example index 0 in a list, so it is the draft's
    // confirmation and not the value that keeps it from being written. customBounds and locked
    // keep the defaults of Values; a test that needs them sets them itself.
    ConfigurationDraft::Values v;
    v.model = shown.model.value_or(0);
    v.mnModel = shown.mnModel.value_or(0);
    v.referenceCondition = shown.referenceCondition.value_or(0);
    v.unit = shown.unit.value_or(0);
    v.modbusAddress = shown.modbusAddress.value_or("18");
    v.avgGranularity = shown.avgGranularity.value_or("30");
    v.modbusAverage = shown.modbusAverage.value_or(0);
    v.modbusAverageCount = shown.modbusAverageCount.value_or("60");
    v.analogAverage = shown.analogAverage.value_or(0);
    v.analogAverageCount = shown.analogAverageCount.value_or("60");
    v.analogOutput = shown.analogOutput.value_or(0);
    v.analogMin = shown.analogMin.value_or("30");
    v.analogMax = shown.analogMax.value_or("60");
    v.systemSerial = shown.systemSerial.value_or("0");
    return v;
}

// Reduces the marks to their field numbers and drops the reasons. The map iterates in ascending
// key order, so the result is sorted by Field value.
QList<int> fieldList(const std::map<Field, QString>& fields)
{
    QList<int> list;
    for (const auto& [field, reason] : fields)
        list.append(int(field));
    return list;
}

// Keeps the order in which the fields are given. Since fieldList() is sorted, a row with several
// fields must name them in ascending Field order or the comparison fails.
QList<int> fields(std::initializer_list<Field> list)
{
    QList<int> result;
    for (const Field field : list)
        result.append(int(field));
    return result;
}

// The configuration the complete read-back of device() gives back unchanged.
Configuration deviceConfiguration()
{
    // These are device codes, not the form's indexes. Unit index 1 becomes 2 and reference index 1
    // becomes 2, Mix06 at list index 1 becomes 6 by its name, and output index 0 becomes 2.
    // custom_analog_min and custom_analog_max stay unset because the manual range is off.
    Configuration c;
    c.unit = 2;
    c.reference_condition = 2;
    c.moving_avg_modbus = 1;
    c.moving_avg_number_modbus = 10;
    c.moving_avg_analog = 0;
    c.moving_avg_number_analog = 5;
    c.composition_range = 6;
    c.mn_model = 1;
    c.analog_output = 2;
    c.avg_granularity = 30;
    c.system_serial = 1234;
    c.modbus_address = 18;
    return c;
}

}  // namespace

// QtTest calls a slot once for each row that the slot of the same name ending in _data has added.
// The language member is initialised when the test object is constructed, before any slot runs.
// Changes made through it, such as the hardware name, stay in force for later slots.
class TestConfigurationDraft : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);

private slots:
    // QtTest runs this first and skips the test functions if it fails, so a language table that
    // did not load shows up as one failure instead of many mismatched texts.
    void initTestCase() { QVERIFY(language.loaded()); }

    void completeReadBack()
    {
        // read() does two things: it returns what the form is to show, and it records in the draft
        // which fields are confirmed. Both sides are checked here.
        ConfigurationDraft draft;
        const auto shown = draft.read(device());
        QVERIFY(shown.problems.isEmpty());
        QVERIFY(draft.notRead().empty());
        QVERIFY(!shown.hideSystemSerial);
        // The list holds keywords, while the snapshot holds the translated name. The model's index
        // is its position in this list, so Mix06 gives 1.
        QCOMPARE(shown.models, (QStringList{"Mix00", "Mix06", "Mix07"}));
        QCOMPARE(shown.model, 1);
        QCOMPARE(shown.mnModel, 1);
        QCOMPARE(shown.referenceCondition, 1);
        // The unit code counts from 1 and the form's index from 0, so code 2 is shown as index 1.
        QCOMPARE(shown.unit, 1);
        QCOMPARE(shown.modbusAddress, QString("18"));
        QCOMPARE(shown.avgGranularity, QString("30"));
        QCOMPARE(shown.modbusAverage, 1);
        QCOMPARE(shown.modbusAverageCount, QString("10"));
        QCOMPARE(shown.analogAverage, 0);
        QCOMPARE(shown.analogAverageCount, QString("5"));
        QCOMPARE(shown.analogOutput, 0);
        // A whole bound is shown with one decimal: 30 becomes "30.0", while 60.5 stays "60.5".
        QCOMPARE(shown.analogMin, QString("30.0"));
        QCOMPARE(shown.analogMax, QString("60.5"));
        // The DAC limits are shown but not carried on: valuesOf() has no place for them and no
        // expected Configuration contains them.
        QCOMPARE(shown.minDAC, QString("800"));
        QCOMPARE(shown.maxDAC, QString("4000"));
        QCOMPARE(shown.systemSerial, QString("1234"));
        // The loop relies on the Field values running without gaps from 0 to lastField. A field
        // added after lastField would go unchecked unless lastField moves with it.
        for (int field = 0; field <= int(ConfigurationDraft::lastField); ++field)
            QVERIFY(draft.isConfirmed(Field(field)));
    }

    // A step that cannot be carried out costs only its own fields.
    void partialReadBack_data()
    {
        // The values of a row must follow the order of these columns: the change to the device,
        // the fields that lose their confirmation, and a piece of the expected problem text.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QList<int>>("notRead");
        QTest::addColumn<QString>("problem");
        QTest::newRow("model not offered") << Change([](SettingsSnapshot& s) { s.correlative_model = "Model X"; })
                                           << fields({Field::compositionRange}) << "correlative model \"Model X\"";
        // 11 has no digit for the third base model, so the availability cannot be worked out and
        // the model counts as not read, although the name Mix06 itself is one the form knows.
        QTest::newRow("available models with two digits")
            << Change([](SettingsSnapshot& s) { s.available_models = 11; }) << fields({Field::compositionRange})
            << "fewer than three digits";
        QTest::newRow("methane-number model unknown")
            << Change([](SettingsSnapshot& s) { s.mn_model = "MN?"; }) << fields({Field::mnModel}) << "\"MN?\"";
        QTest::newRow("reference conditions unknown")
            << Change([](SettingsSnapshot& s) { s.reference_condition = "[1:1]"; })
            << fields({Field::referenceCondition}) << "\"[1:1]\"";
        // Codes 0 and 5 lie just outside the accepted ones: index 0 would be code 1, and index 3
        // is written as code 4.
        QTest::newRow("unit code 0") << Change([](SettingsSnapshot& s) { s.measurement_unit = 0; })
                                     << fields({Field::unit}) << "unit code 0";
        QTest::newRow("unit code 5") << Change([](SettingsSnapshot& s) { s.measurement_unit = 5; })
                                     << fields({Field::unit}) << "unit code 5";
        // The form has a choice only for enabled and disabled. Any other mode costs the count too,
        // although the count of 10 was readable, because mode and count belong together.
        QTest::newRow("hourly Modbus average")
            << Change([](SettingsSnapshot& s) { s.mov_avg_Modbus = text("Hourly"); })
            << fields({Field::modbusAverage, Field::modbusAverageCount}) << "Modbus moving average";
        QTest::newRow("hourly analog average")
            << Change([](SettingsSnapshot& s) { s.mov_avg_analog = text("Hourly"); })
            << fields({Field::analogAverage, Field::analogAverageCount}) << "4-20 mA moving average";
        // The two bounds describe the range of the output parameter. If the parameter is unknown,
        // they lose their confirmation with it, even though 30 and 60.5 were readable.
        QTest::newRow("output parameter unknown")
            << Change([](SettingsSnapshot& s) { s.analog_output = "Nothing"; })
            << fields({Field::analogOutput, Field::analogMin, Field::analogMax}) << "\"Nothing\"";
        // The firmware version is not a field of the form. A bad one is reported as a problem, but
        // no field is marked and all stay confirmed.
        QTest::newRow("firmware not a number")
            << Change([](SettingsSnapshot& s) { s.fv_str = "v4"; }) << QList<int>{} << "firmware version \"v4\"";
    }
    void partialReadBack()
    {
        QFETCH(Change, change);
        QFETCH(QList<int>, notRead);
        QFETCH(QString, problem);
        SettingsSnapshot settings = device();
        change(settings);
        ConfigurationDraft draft;
        const auto shown = draft.read(settings);
        QCOMPARE(fieldList(draft.notRead()), notRead);
        QCOMPARE(shown.problems.size(), 1);
        QVERIFY2(shown.problems.first().contains(problem), qPrintable(shown.problems.first()));
        // After a read, a field is either marked as not read or confirmed, never both and never
        // neither.
        for (int field = 0; field <= int(ConfigurationDraft::lastField); ++field)
            QCOMPARE(draft.isConfirmed(Field(field)), !notRead.contains(field));
        // The steps after the one that failed still show the device.
        QCOMPARE(shown.systemSerial, QString("1234"));
        QCOMPARE(shown.maxDAC, QString("4000"));
        // Holds for the row with two availability digits as well: the list is still filled when
        // the digits cannot be used.
        QVERIFY(!shown.models.isEmpty());
    }

    // The two rows sit on either side of the step: up to 403 the serial is hidden, from 404 it is
    // shown.
    void firmware_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("403") << "403" << true;
        QTest::newRow("404") << "404" << false;
    }
    void firmware()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, hidden);
        SettingsSnapshot settings = device();
        settings.fv_str = firmware;
        ConfigurationDraft draft;
        QCOMPARE(draft.read(settings).hideSystemSerial, hidden);
        // Hidden or not, the serial is the device's own.
        QVERIFY(draft.isConfirmed(Field::systemSerial));
    }

    void models_data()
    {
        // available and custom are the raw device numbers, models the expected keywords in list
        // order, unavailable the marked indexes, and correlative the keyword of the model the
        // device reports.
        QTest::addColumn<qlonglong>("available");
        QTest::addColumn<qlonglong>("custom");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QList<int>>("unavailable");
        QTest::addColumn<QString>("correlative");
        const QStringList base{"Mix00", "Mix06", "Mix07"};
        QTest::newRow("111") << 111LL << 0LL << base << QList<int>{} << "Mix06";
        // The middle digit is 0, so index 1, Mix06, is marked. The device reports that same model
        // here, which shows that a marked model can still be the selected one.
        QTest::newRow("101: no H2 sensor") << 101LL << 0LL << base << QList<int>{1} << "Mix06";
        QTest::newRow("110: no CO2 sensor") << 110LL << 0LL << base << QList<int>{2} << "Mix00";
        // The leading 111 covers the base models. The remaining digits 1 and 2 append Mix01 and
        // Mix02.
        QTest::newRow("11112") << 11112LL << 0LL << base + QStringList{"Mix01", "Mix02"} << QList<int>{} << "Mix02";
        // The first digit is 2 instead of 1, which marks Mix00 at index 0. The following 1 and 1
        // leave the other base models available, and the last 1 appends Mix01.
        QTest::newRow("2111: Mix00 not available")
            << 2111LL << 0LL << base + QStringList{"Mix01"} << QList<int>{0} << "Mix01";
        // After 111 come 0, 0, 6, 7 and 9. Mix00, Mix06 and Mix07 are in the list already, so only
        // 9 appends a model and nothing appears twice.
        QTest::newRow("digits 0, 6 and 7 add nothing")
            << 11100679LL << 0LL << base + QStringList{"Mix09"} << QList<int>{} << "Mix09";
        // The custom number is read in pairs of digits from the left: 10 gives Mix10 and 21 gives
        // the Mix21 entry, whose keyword carries the hardware name placeholder.
        QTest::newRow("custom 1021") << 111LL << 1021LL << base + QStringList{"Mix10", "$HW_NAME$Mix21"} << QList<int>{}
                                     << "Mix10";
        // 30 and 31 differ from the other pairs: each takes Mix00 off the front and appends two
        // models. All later indexes move down by one, so Mix06 is now at 0 and Mix30 at 3.
        QTest::newRow("custom 30 drops the first")
            << 111LL << 30LL << QStringList{"Mix06", "Mix07", "$HW_NAME$Mix21", "Mix30"} << QList<int>{} << "Mix30";
        QTest::newRow("custom 31") << 111LL << 31LL << QStringList{"Mix06", "Mix07", "Mix31", "Mix32"} << QList<int>{}
                                   << "Mix32";
        // A single digit, or a pair that stands for no model, is passed over without a problem and
        // leaves the base list as it was.
        QTest::newRow("custom 5") << 111LL << 5LL << base << QList<int>{} << "Mix07";
        QTest::newRow("custom 77") << 111LL << 77LL << base << QList<int>{} << "Mix07";
        // 101 splits into 10 and a lone 1. The first gives Mix10, the second is passed over.
        QTest::newRow("custom 101: the last group matches nothing")
            << 111LL << 101LL << base + QStringList{"Mix10"} << QList<int>{} << "Mix10";
    }
    void models()
    {
        QFETCH(qlonglong, available);
        QFETCH(qlonglong, custom);
        QFETCH(QStringList, models);
        QFETCH(QList<int>, unavailable);
        QFETCH(QString, correlative);
        // Must come before the translate() call below, since a keyword can contain the hardware
        // name placeholder.
        language.setHardwareName("Mix00");
        SettingsSnapshot settings = device();
        settings.available_models = available;
        settings.custom_models = custom;
        settings.correlative_model = language.translate(correlative);
        ConfigurationDraft draft;
        const auto shown = draft.read(settings);
        QCOMPARE(shown.models, models);
        // The draft keeps the same list it returned, so a later index from the form can be
        // resolved to a model.
        QCOMPARE(draft.models(), models);
        QList<int> marked;
        for (const auto& entry : draft.unavailableModels())
            marked.append(entry.index);
        QCOMPARE(marked, unavailable);
        // An unavailable model is still found by its name.
        QCOMPARE(shown.model, int(models.indexOf(correlative)));
        QVERIFY(draft.isConfirmed(Field::compositionRange));
    }

    void unavailableModelTexts()
    {
        SettingsSnapshot settings = device();
        // The digits 2, 0 and 0 mark all three base models, and the final 1 appends an available
        // Mix01. Mix00 has no explaining text, so its entry is an empty string, while the other
        // two name the sensor.
        settings.available_models = 2001;
        ConfigurationDraft draft;
        draft.read(settings);
        const std::vector<ConfigurationDraft::UnavailableModel> expected{
            {0, QString()}, {1, text("InfoH2NotAvailable")}, {2, text("InfoCO2NotAvailable")}};
        QCOMPARE(draft.unavailableModels(), expected);
    }

    void modelLock_data()
    {
        QTest::addColumn<qlonglong>("flags");
        QTest::addColumn<bool>("locked");
        // The rows fit a test of the bit with value 2: it is clear in 1 and set in 2 and 3, and
        // the lowest bit makes no difference.
        QTest::newRow("1") << 1LL << false;
        QTest::newRow("2") << 2LL << true;
        QTest::newRow("3") << 3LL << true;
    }
    void modelLock()
    {
        QFETCH(qlonglong, flags);
        QFETCH(bool, locked);
        SettingsSnapshot settings = device();
        settings.flags1 = flags;
        // The lock holds also when the list cannot be shown completely.
        settings.available_models = 11;
        ConfigurationDraft draft;
        QCOMPARE(draft.read(settings).modelsLocked, locked);
    }

    // Every range rule at its edges; a refusal names the field and ends with the refusal itself.
    void ranges_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        // The lambda keeps the pointer, not the characters. That holds because string literals
        // live as long as the program, while the row is used long after this function has
        // returned.
        const auto address = [](const char* value) { return Edit([=](auto& v) { v.modbusAddress = value; }); };
        QTest::newRow("address 1") << address("1") << "";
        QTest::newRow("address 247") << address("247") << "";
        QTest::newRow("address 0") << address("0") << text("ErrModbusRange", {"0"});
        QTest::newRow("address 248") << address("248") << text("ErrModbusRange", {"248"});
        // An empty address has a message of its own without a value, unlike a number outside 1 to
        // 247.
        QTest::newRow("address empty") << address("") << text("ErrModbusNotNumber");
        const auto granularity = [](const char* value) { return Edit([=](auto& v) { v.avgGranularity = value; }); };
        QTest::newRow("granularity 1") << granularity("1") << "";
        QTest::newRow("granularity 86400") << granularity("86400") << "";
        QTest::newRow("granularity 0") << granularity("0") << text("ErrAvgGranularityRange", {"0"});
        QTest::newRow("granularity 86401") << granularity("86401") << text("ErrAvgGranularityRange", {"86401"});
        // The granularity must be a whole number. 1.5 lies between 1 and 86400 and is still
        // refused.
        QTest::newRow("granularity 1.5") << granularity("1.5") << text("ErrAvgGranularityRange", {"1.5"});
        const auto count = [](const char* value) { return Edit([=](auto& v) { v.modbusAverageCount = value; }); };
        // This message names the average concerned and not the value, so the same text is expected
        // for too large, negative and empty counts.
        const QString countRefused = text("ErrMovingAverageCount", {text("ModbusMA")});
        QTest::newRow("count 0") << count("0") << "";
        QTest::newRow("count 10000") << count("10000") << "";
        QTest::newRow("count 10001") << count("10001") << countRefused;
        QTest::newRow("count -1") << count("-1") << countRefused;
        QTest::newRow("count empty") << count("") << countRefused;
        QTest::newRow("analog count 10001") << Edit([](auto& v) { v.analogAverageCount = "10001"; })
                                            << text("ErrMovingAverageCount", {text("AnalogMA")});
        const auto serial = [](const char* value) { return Edit([=](auto& v) { v.systemSerial = value; }); };
        QTest::newRow("serial 0") << serial("0") << "";
        // 4294967295 is the largest unsigned 32-bit number; one more is refused.
        QTest::newRow("serial 4294967295") << serial("4294967295") << "";
        QTest::newRow("serial 4294967296") << serial("4294967296") << text("ErrSystemSerialRange", {"4294967296"});
        QTest::newRow("serial -1") << serial("-1") << text("ErrSystemSerialRange", {"-1"});
        // Too large even for a 64-bit integer. It must be refused with its text unchanged and not
        // wrap round or be cut to a number in range.
        QTest::newRow("serial 99999999999999999999999")
            << serial("99999999999999999999999") << text("ErrSystemSerialRange", {"99999999999999999999999"});
        const auto low = [](const char* value) {
            return Edit([=](auto& v) {
                // The bounds are checked only with the manual range on, so without this line the
                // refusal rows below would be accepted.
                v.customBounds = true;
                v.analogMin = value;
            });
        };
        const auto lowRefused = [](const char* value) { return text("ErrAnalogBoundRange", {text("4mA"), value}); };
        QTest::newRow("4 mA 0") << low("0") << "";
        QTest::newRow("4 mA 1000000") << low("1000000") << "";
        QTest::newRow("4 mA five decimals") << low("0.12345") << "";
        QTest::newRow("4 mA .5") << low(".5") << "";
        // Has the permitted five decimals but exceeds the upper limit of 1000000 by the smallest
        // step, so it tests the limit and not the number of decimals.
        QTest::newRow("4 mA 1000000.00001") << low("1000000.00001") << lowRefused("1000000.00001");
        QTest::newRow("4 mA six decimals") << low("0.123456") << lowRefused("0.123456");
        // 1e3 would be 1000 and in range; it is the notation that is refused.
        QTest::newRow("4 mA exponent") << low("1e3") << lowRefused("1e3");
        QTest::newRow("4 mA negative") << low("-1") << lowRefused("-1");
        QTest::newRow("20 mA empty") << Edit([](auto& v) {
            v.customBounds = true;
            v.analogMax = "";
        }) << text("ErrAnalogBoundRange", {text("20mA"), ""});
        // Without the manual range its values are not checked: they are not written.
        QTest::newRow("default range, bad 4 mA") << Edit([](auto& v) { v.analogMin = "-1"; }) << "";
    }
    void ranges()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, refusal);
        ConfigurationDraft draft;
        // Starting from a complete read-back keeps all other fields valid, so a refusal can come
        // only from the edited field.
        ConfigurationDraft::Values values = valuesOf(draft.read(device()));
        edit(values);
        const auto check = draft.check(values);
        if (refusal.isEmpty()) {
            QVERIFY2(!check.refused(), qPrintable(check.refusal.join(" | ")));
            QVERIFY(check.printed.isEmpty());
            return;
        }
        // The refusal holds one line for the field and then the closing line. The exact comparison
        // also proves that no other field was refused.
        QCOMPARE(check.refusal, (QStringList{refusal, text("ErrApplyRefused")}));
        QCOMPARE(check.printed, check.refusal);
    }

    // Every field outside its range is named, first the first in the form's order.
    void refusalNamesTheBadFieldsInOrder()
    {
        ConfigurationDraft draft;
        ConfigurationDraft::Values values = valuesOf(draft.read(device()));
        // The serial is set first but belongs last in the form, so the expected order cannot come
        // from the order of the edits.
        values.systemSerial = "x";
        values.modbusAddress = "300";
        const auto check = draft.check(values);
        QCOMPARE(check.refusal, (QStringList{text("ErrModbusRange", {"300"}), text("ErrSystemSerialRange", {"x"}),
                                             text("ErrApplyRefused")}));
    }

    // A value the user cannot change here is not refused: it is left out, for good until the user
    // edits it or the next read-back.
    void lockedFieldOutsideItsRangeIsLeftOut()
    {
        ConfigurationDraft draft;
        ConfigurationDraft::Values values = valuesOf(draft.read(device()));
        values.systemSerial = "4294967296";
        // The same value in an unlocked field refuses the whole form, as the row for serial
        // 4294967296 shows. The lock turns that into leaving out this one field.
        values.locked = {Field::systemSerial};
        const auto check = draft.check(values);
        QVERIFY(!check.refused());
        // The reason is still printed, but without the closing refusal line, because the other
        // fields may be written.
        QCOMPARE(check.printed, QStringList{text("ErrSystemSerialRange", {"4294967296"})});
        const auto writes = draft.writes(values);
        QVERIFY(!writes.configuration.system_serial);
        QCOMPARE(writes.leftOut, QStringList{text("SetSystemSerial")});
        QVERIFY(!draft.isConfirmed(Field::systemSerial));
        // The edit restores the confirmation that the field lost. Changing the value alone would
        // not bring it back into the writes.
        draft.edited(Field::systemSerial);
        values.systemSerial = "7";
        values.locked.clear();
        QVERIFY(!draft.check(values).refused());
        QCOMPARE(draft.writes(values).configuration.system_serial, 7LL);
    }

    void writes_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Configuration>("expected");
        QTest::addColumn<QStringList>("leftOut");
        // These two change nothing, for rows in which only the device or only the user's input
        // matters.
        const Change none = [](SettingsSnapshot&) {};
        const Edit asShown = [](ConfigurationDraft::Values&) {};
        QTest::newRow("as read") << none << asShown << deviceConfiguration() << QStringList{};
        // With the manual range on, the shown texts "30.0" and "60.5" are turned back into the
        // numbers 30 and 60.5 and written along with the rest.
        Configuration manual = deviceConfiguration();
        manual.custom_analog_min = 30;
        manual.custom_analog_max = 60.5;
        QTest::newRow("manual range") << none << Edit([](auto& v) { v.customBounds = true; }) << manual
                                      << QStringList{};
        // Unit index 3 becomes 4 and reference index 6 becomes 7, while the methane-number model
        // keeps its index 0. Model index 2 is Mix07 and becomes 7, and output index 16 becomes 17.
        Configuration chosen = deviceConfiguration();
        chosen.unit = 4;
        chosen.reference_condition = 7;
        chosen.mn_model = 0;
        chosen.composition_range = 7;
        chosen.analog_output = 17;
        chosen.modbus_address = 247;
        chosen.moving_avg_analog = 1;
        chosen.moving_avg_number_analog = 10000;
        QTest::newRow("chosen by the user") << none << Edit([](auto& v) {
            v.unit = 3;
            v.referenceCondition = 6;
            v.mnModel = 0;
            v.model = 2;
            v.analogOutput = 16;
            v.modbusAddress = "247";
            v.analogAverage = 1;
            v.analogAverageCount = "10000";
        }) << chosen << QStringList{};
        // The output codes are not the index plus a fixed number: index 0 is code 2, index 3 is
        // code 10 and index 16 is code 17.
        Configuration wobbe = deviceConfiguration();
        wobbe.analog_output = 10;
        QTest::newRow("WIi is device code 10")
            << none << Edit([](auto& v) { v.analogOutput = 3; }) << wobbe << QStringList{};
        Configuration noModel = deviceConfiguration();
        noModel.composition_range.reset();
        QTest::newRow("model not read") << Change([](SettingsSnapshot& s) { s.correlative_model = "Model X"; })
                                        << asShown << noModel << QStringList{text("CorrelativeModel")};
        // Mode and count are both left out, but the user is told once, under the one label they
        // share.
        Configuration noAverage = deviceConfiguration();
        noAverage.moving_avg_modbus.reset();
        noAverage.moving_avg_number_modbus.reset();
        QTest::newRow("hourly Modbus average") << Change([](SettingsSnapshot& s) { s.mov_avg_Modbus = "Hourly"; })
                                               << asShown << noAverage << QStringList{text("ModbusMA")};
        // With the manual range on, the bounds would be written too. They are left out with their
        // parameter, and all three are named.
        Configuration noOutput = deviceConfiguration();
        noOutput.analog_output.reset();
        QTest::newRow("output parameter not read, manual range")
            << Change([](SettingsSnapshot& s) { s.analog_output = "Nothing"; })
            << Edit([](auto& v) { v.customBounds = true; }) << noOutput
            << QStringList{text("4-20mAOutputParameter"), text("4mA"), text("20mA")};
    }
    void writes()
    {
        QFETCH(Change, change);
        QFETCH(Edit, edit);
        QFETCH(Configuration, expected);
        QFETCH(QStringList, leftOut);
        SettingsSnapshot settings = device();
        change(settings);
        ConfigurationDraft draft;
        ConfigurationDraft::Values values = valuesOf(draft.read(settings));
        edit(values);
        // A field that was not read must not block the form: check() accepts it and writes()
        // leaves it out.
        QVERIFY(!draft.check(values).refused());
        const auto writes = draft.writes(values);
        QCOMPARE(writes.configuration, expected);
        QCOMPARE(writes.leftOut, leftOut);
        if (leftOut.isEmpty())
            QVERIFY(writes.printed.isEmpty());
        else
            QCOMPARE(writes.printed, QStringList{text("WarnFieldsLeftOut", {leftOut.join(", ")})});
    }

    // Before any read-back, and after the device is forgotten, nothing is vouched for: every
    // value is left out, named in the form's order.
    void nothingVouchedForWritesNothing()
    {
        // The form's order puts the methane-number model ahead of the correlative model. Each
        // moving average has one label for mode and count.
        const QStringList all{text("MethaneNumber"),
                              text("CorrelativeModel"),
                              text("MeteringReferenceConditions"),
                              text("Units"),
                              text("SetRTUAddress"),
                              text("SetAvgGranularity"),
                              text("ModbusMA"),
                              text("AnalogMA"),
                              text("4-20mAOutputParameter"),
                              text("4mA"),
                              text("20mA"),
                              text("SetSystemSerial")};
        ConfigurationDraft fresh;
        ConfigurationDraft::Values values;
        // Without the manual range the bounds would not be up for writing, and their two labels
        // would be missing from the list.
        values.customBounds = true;
        QVERIFY(!fresh.check(values).refused());
        QCOMPARE(fresh.writes(values).configuration, Configuration{});
        QCOMPARE(fresh.writes(values).leftOut, all);

        ConfigurationDraft forgotten;
        values = valuesOf(forgotten.read(device()));
        values.customBounds = true;
        // The values still hold what the device reported, all of it valid. Forgetting the device
        // withdraws the confirmations, and that alone keeps everything from being written.
        forgotten.forgetDevice();
        QCOMPARE(forgotten.writes(values).configuration, Configuration{});
        QCOMPARE(forgotten.writes(values).leftOut, all);
    }

    // A user's edit vouches for the field and takes away its not-read mark.
    void editVouchesForTheField()
    {
        SettingsSnapshot settings = device();
        settings.reference_condition = "[1:1]";
        ConfigurationDraft draft;
        ConfigurationDraft::Values values = valuesOf(draft.read(settings));
        QVERIFY(!draft.writes(values).configuration.reference_condition);
        // edited() returns whether it removed a not-read mark: true the first time, false once the
        // mark is gone.
        QVERIFY(draft.edited(Field::referenceCondition));
        QVERIFY(draft.notRead().empty());
        QVERIFY(!draft.edited(Field::referenceCondition));  // no longer marked
        values.referenceCondition = 9;
        // The reference condition's code is its index plus 1, so 9 is written as 10.
        QCOMPARE(draft.writes(values).configuration.reference_condition, 10LL);
    }

    void compositionRangeCode_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qlonglong>("code");
        QTest::newRow("Mix06") << "Mix06" << 6LL;
        QTest::newRow("Mix01") << "Mix01" << 1LL;
        QTest::newRow("Mix20") << "Mix20" << 20LL;
        QTest::newRow("Mix21 by hardware name") << "$HW_NAME$Mix21" << 21LL;
    }
    void compositionRangeCode()
    {
        QFETCH(QString, model);
        QFETCH(qlonglong, code);
        // Sets the name afresh, so the row with the placeholder does not depend on the one
        // models() left behind.
        language.setHardwareName("Nimbo");
        QCOMPARE(ConfigurationDraft::compositionRangeCode(language.translate(model)), code);
        // 0 stands for a name that matches no model; the caller gets no other sign of failure.
        QCOMPARE(ConfigurationDraft::compositionRangeCode("no model's name"), 0LL);
    }
};

// Runs the tests with a core application and no display, which is enough because the draft uses no
// widgets. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestConfigurationDraft)
#include "test_configuration_draft.moc"
