// The configuration form against the in-process simulator: read-back from a settings snapshot the
// client took from the simulator, and Apply checked in the simulator's write log.
#include "AnalogCalib.h"
#include "AnalogOutput.h"
#include "ButtonStyles.h"
#include "ClientTestAccess.h"
#include "ConnectionFrame.h"
#include "DateTimeEdit.h"
#include "DeviceTestSupport.h"
#include "FormTestSupport.h"
#include "LineLabel.h"
#include "MouseReach.h"
#include "NRadioButtons.h"
#include "PlaceholderText.h"
#include "RadioSetup.h"
#include "SetupFrame.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace testsupport;

namespace {

// The shown text of a keyword (QObject's own tr() would hide the support one inside the class).
QString text(const char* keyword) { return testsupport::tr(keyword); }

// How long Apply stays locked after a press. It must outlast the checks made straight after the
// click, yet be short enough for the QTRY macros to wait it out in many tests.
constexpr auto shortLock = std::chrono::milliseconds(50);
// Three zeros written to address 100 close the password window. Any other value there counts as an
// opening, which is how configuration() tells the two apart.
const QList<int> closed{0, 0, 0};

// The level 2 password as the three register values expected in the write log whenever the window
// is opened.
QList<int> window2()
{
    const auto words = levelPassword(2);
    return {words[0], words[1], words[2]};
}

// The six registers of a clock write, in the order the device gets them: 2024-07-04 09:05:00
// becomes 2024, 7, 4, 9, 5, 0.
QList<int> clock(const QDateTime& time)
{
    return {time.date().year(), time.date().month(),  time.date().day(),
            time.time().hour(), time.time().minute(), time.time().second()};
}

// The writes at `address`, in order.
QList<QList<int>> at(const WriteList& writes, int address)
{
    // One inner list per write, so a comparison with {{6}} demands exactly one write holding the
    // single value 6, and an empty result means that the address was not written.
    QList<QList<int>> found;
    for (const auto& [where, values] : writes)
        if (where == address)
            found.append(values);
    return found;
}

}  // namespace

// Runs the form against one simulator and one logged-in client shared by all tests, with a new
// form for each. A test usually copies the device snapshot, changes a few fields, hands it to
// update_settings_fields, and then looks at the widgets or presses Apply and compares the
// simulator's write log. Since the client is shared, a test that disturbs its link or password has
// to restore it.
class TestSetupFrame : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);  // before the client, which translates at creation
    // Declared ahead of the simulator, connection frame and form, so it is destroyed after them;
    // the form and the frame are built with a reference to it.
    Client client;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConnectionFrame> connection;
    std::unique_ptr<SetupFrame> form;
    std::unique_ptr<ConsoleCapture> console;
    SettingsSnapshot device;  // as the client read it from the simulator
    // The form's clock for the test, set in init and moved on by each reading. Read before an
    // Apply, it is the time that Apply will write if it takes the PC time.
    QDateTime now;

    // Apply as the user does: once any earlier lock is over, re-pick the analog range (a press that
    // makes Apply usable without vouching for any device value) and press the button.
    void apply()
    {
        // A failed check in this helper normally returns from the helper alone, so the calling
        // test still runs on to its own comparisons.
        QTRY_COMPARE(named<QPushButton>(form, "applyButton")->text(), text("Apply"));
        DropDownLabel* range = named<DropDownLabel>(form, "analogCheckDropDown");
        // Picks the entry that is already current, so whatever range the test has set stays in
        // force.
        QVERIFY(pickItem(range, range->dropDown->currentIndex()));
        QVERIFY(named<QPushButton>(form, "applyButton")->isEnabled());
        QTest::mouseClick(named<QPushButton>(form, "applyButton"), Qt::LeftButton);
    }

    // The configuration block of the last Apply: from the second opening of the window on.
    WriteList configuration() const
    {
        // An Apply opens the window for the clock, closes it, and opens it again for the
        // configuration. Searching backwards for the last non-zero write at address 100 finds that
        // second opening, however many Applies the log holds. In the list of fullApply this is
        // index 3 of 13 writes. Without an opening the result is empty, as after a refused Apply
        // on a cleared log.
        const WriteList writes = writeList(*sim);
        qsizetype open = -1;
        for (qsizetype i = writes.size() - 1; i >= 0 && open < 0; --i)
            if (writes[i].first == 100 && writes[i].second != closed)
                open = i;
        return open < 0 ? WriteList{} : writes.mid(open);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(language.loaded());
        nimbo::sim::SimulatorOptions options;
        // Three leading digits of 1 make Mix00, Mix06 and Mix07 all available, the base that
        // modelList varies.
        options.availableModels = 111;
        std::string error;
        // An ephemeral port avoids clashes with other programs or parallel test runs; the number
        // in use is asked for when connecting.
        sim = startTestSimulator(options, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        connection = std::make_unique<ConnectionFrame>(client);
        console = std::make_unique<ConsoleCapture>();

        // A login's worth of the device: the passwords, then a poll takes the settings snapshot.
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        client.set_Nimbo_password(levelPassword(2));
        const auto written = client.write_login_passwords(levelPassword(2), passwordRegisters("123456"));
        // Both passwords must have been taken before the poll, because the settings snapshot read
        // below depends on that login.
        QVERIFY(!written.levelFailed && !written.interfaceFailed);
        client.getData();
        QVERIFY(client.clear_login_passwords());
        const auto snapshot = client.get_settings_list();
        QVERIFY(snapshot);
        device = *snapshot;
        // Pins two simulator defaults that the expected writes rest on: model 0 at address 18, and
        // an active Modbus average at address 2.
        QCOMPARE(device.correlative_model, text("Mix00"));
        QCOMPARE(device.mov_avg_Modbus, text("Enabled"));
    }

    void init()
    {
        now = QDateTime(QDate(2024, 7, 4), QTime(9, 5, 0));
        // Every reading of the clock is a minute and a second later than the one before.
        SetupFrame::Timing timing{shortLock, [this] {
                                      // Hands out the current time first and advances afterwards,
                                      // so the first reading in a test equals the value the test
                                      // saw in now.
                                      const QDateTime time = now;
                                      now = now.addSecs(61);
                                      return time;
                                  }};
        form = std::make_unique<SetupFrame>(client, *connection, nullptr, timing);
        form->show();
        // Several tests click on places in the window or open popups, which needs the window to be
        // on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Building the form may leave writes or messages behind; clearing both logs makes each
        // test see its own alone.
        sim->clearWriteLog();
        console->take();
    }

    void cleanup()
    {
        // The form goes first, while the client and the connection frame it refers to are still in
        // place.
        form.reset();
        language.current_language = 1;
        // The client is shared, so a test that leaves it disconnected fails here instead of making
        // the following tests fail for no visible reason.
        QVERIFY(client.connected());
    }

    // The availability number is read digit by digit from the left. The first three digits stand
    // for Mix00, Mix06 and Mix07, and later digits add further models: 11112 is 111 followed by 1
    // and 2, giving Mix01 and Mix02. A zero in the second or third place replaces the shown text
    // by a note and disables the entry.
    void modelList_data()
    {
        QTest::addColumn<qlonglong>("available");
        QTest::addColumn<qlonglong>("custom");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QStringList>("shown");  // keywords of the texts shown
        QTest::addColumn<QList<int>>("disabled");
        const QStringList base{"Mix00", "Mix06", "Mix07"};
        QTest::newRow("111: all three") << 111LL << 0LL << base << base << QList<int>{};
        QTest::newRow("101: no H2") << 101LL << 0LL << base << QStringList{"Mix00", "InfoH2NotAvailable", "Mix07"}
                                    << QList<int>{1};
        QTest::newRow("110: no CO2") << 110LL << 0LL << base << QStringList{"Mix00", "Mix06", "InfoCO2NotAvailable"}
                                     << QList<int>{2};
        QTest::newRow("digits 1 and 2") << 11112LL << 0LL << base + QStringList{"Mix01", "Mix02"}
                                        << base + QStringList{"Mix01", "Mix02"} << QList<int>{};
        // After the leading 111 come 0, 6, 7, 3 and 3. The first three of these add nothing, and
        // the repeated 3 is listed twice rather than merged.
        QTest::newRow("0, 6, 7 add nothing, 3 twice") << 11106733LL << 0LL << base + QStringList{"Mix03", "Mix03"}
                                                      << base + QStringList{"Mix03", "Mix03"} << QList<int>{};
        // With a fourth digit present, a leading 2 disables Mix00 but keeps its text. The next row
        // has the same leading digits without a fourth, and there Mix00 stays usable.
        QTest::newRow("2111: Mix00 off") << 2111LL << 0LL << base + QStringList{"Mix01"} << base + QStringList{"Mix01"}
                                         << QList<int>{0};
        QTest::newRow("211: three digits keep Mix00") << 211LL << 0LL << base << base << QList<int>{};
        const QStringList custom1021 = base + QStringList{"Mix10", "$HW_NAME$Mix21"};
        QTest::newRow("custom 1021") << 111LL << 1021LL << custom1021 << custom1021 << QList<int>{};
        const QStringList custom30{"Mix06", "Mix07", "$HW_NAME$Mix21", "Mix30"};
        QTest::newRow("custom 30 drops Mix00") << 111LL << 30LL << custom30 << custom30 << QList<int>{};
        QTest::newRow("custom 5") << 111LL << 5LL << base << base << QList<int>{};
        QTest::newRow("custom 77") << 111LL << 77LL << base << base << QList<int>{};
        QTest::newRow("custom 101") << 111LL << 101LL << base + QStringList{"Mix10"} << base + QStringList{"Mix10"}
                                    << QList<int>{};
        // Mix00 is gone from this list, so Mix07 sits at index 1 instead of 2. The disabled entry
        // has to follow the model and not a fixed position.
        QTest::newRow("custom 30 without CO2")
            << 110LL << 30LL << custom30 << QStringList{"Mix06", "InfoCO2NotAvailable", "$HW_NAME$Mix21", "Mix30"}
            << QList<int>{1};
    }
    void modelList()
    {
        QFETCH(qlonglong, available);
        QFETCH(qlonglong, custom);
        QFETCH(QStringList, models);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, disabled);
        SettingsSnapshot settings = device;
        settings.available_models = available;
        settings.custom_models = custom;
        // The device is made to report the last model of the list, so the selection checked at the
        // end is not simply the first entry.
        settings.correlative_model = language.translate(models.last());
        form->update_settings_fields(settings);

        QVERIFY2(!console->text().contains(text("WarnSettingsNotUpdated")), qPrintable(console->text()));
        // The offered models remain the plain keywords even where the box shows a note instead,
        // since Apply and later translations need to know the model behind it.
        QCOMPARE(form->offeredModels(), models);
        QComboBox* combo = named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown;
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        QCOMPARE(texts, language.translate(shown));
        // Single entries are disabled through the items of the standard model; the box itself has
        // no such state per entry.
        auto* items = qobject_cast<QStandardItemModel*>(combo->model());
        QVERIFY(items);
        for (int i = 0; i < combo->count(); ++i)
            QCOMPARE(items->item(i)->isEnabled(), !disabled.contains(i));
        // indexOf gives the first match, so with Mix03 at indexes 3 and 4 the box must stand on 3.
        // The row without CO2 also expects a disabled entry to be selected when the device reports
        // it.
        QCOMPARE(combo->currentIndex(), models.indexOf(models.last()));
    }

    // A device that reports a model marked unavailable keeps it: Apply writes it back unchanged.
    void unavailableModelIsWrittenBackAsItIs()
    {
        SettingsSnapshot settings = device;
        settings.available_models = 101;
        settings.correlative_model = text("Mix06");
        form->update_settings_fields(settings);
        QCOMPARE(named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown->currentText(),
                 text("InfoH2NotAvailable"));
        apply();
        // Address 18 takes the number of the model, here 6, and not its index in the box, which is
        // 1.
        QCOMPARE(at(configuration(), 18), (QList<QList<int>>{{6}}));
    }

    // The values 2 and 3 share the bit worth 2 and lock the model box, while 1 lacks it and leaves
    // the box usable.
    void modelLock_data()
    {
        QTest::addColumn<qlonglong>("flags1");
        QTest::addColumn<bool>("usable");
        QTest::newRow("1") << 1LL << true;
        QTest::newRow("2") << 2LL << false;
        QTest::newRow("3") << 3LL << false;
    }
    void modelLock()
    {
        QFETCH(qlonglong, flags1);
        QFETCH(bool, usable);
        SettingsSnapshot settings = device;
        settings.flags1 = flags1;
        form->update_settings_fields(settings);
        QCOMPARE(named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown->isEnabled(), usable);
        // The lock is the device's: it holds also when the model itself cannot be shown.
        settings.correlative_model = "no such model";
        form->update_settings_fields(settings);
        QCOMPARE(named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown->isEnabled(), usable);
    }

    void systemSerialByFirmware_data()
    {
        QTest::addColumn<QStringList>("firmwares");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("403") << QStringList{"403"} << true;
        QTest::newRow("404") << QStringList{"404"} << false;
        // Hiding is permanent for the life of the form: a later read-back with firmware 404 does
        // not bring the field back. The new form per test keeps this from reaching other rows.
        QTest::newRow("403, then 404: hidden for good") << QStringList{"403", "404"} << true;
    }
    void systemSerialByFirmware()
    {
        QFETCH(QStringList, firmwares);
        QFETCH(bool, hidden);
        for (const QString& firmware : firmwares) {
            SettingsSnapshot settings = device;
            settings.fv_str = firmware;
            form->update_settings_fields(settings);
        }
        // isHidden asks for the field's own flag, so the answer does not depend on whether the
        // window around it is showing.
        QCOMPARE(named<LineLabel>(form, "systemSerialLabel")->isHidden(), hidden);
        // The serial number is filled in even while the field is hidden.
        QCOMPARE(named<LineLabel>(form, "systemSerialLabel")->lineEdit->text(), device.Nimbo_serial_ID_str);
    }

    // Each unit system offered with every unit it uses; the closed box may shorten the entry (its
    // tool tip holds it whole), the opened list shows each entry whole.
    void unitSystemsListedWhole()
    {
        const QStringList rows = {"MJ/m³, mbar, kg/m³, °C, mol %, m³, vol %, %, ppm",
                                  "KWh/m³, mbar, kg/m³, °C, mol %, m³, vol %, %, ppm",
                                  "Btu(IT)/scf, psi, lb/scf, °F, mol %, m³, vol %, %, ppm",
                                  "Therm(U.S)/scf, psi, lb/scf, °F, mol %, m³, vol %, %, ppm"};
        QComboBox* units = named<DropDownLabel>(form, "unitDropDownLabel")->dropDown;
        QCOMPARE(units->count(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(units->itemText(i), rows[i]);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        units->setCurrentIndex(3);
        QCOMPARE(units->toolTip(), rows[3]);
        // The entry widths are measured on the opened list, because that is where the view gets
        // its final size.
        units->showPopup();
        QAbstractItemView* list = units->view();
        QTRY_VERIFY(list->isVisible());
        for (int i = 0; i < rows.size(); ++i) {
            // The width of the text in the list's own font. The row has to be wider than this,
            // otherwise the entry would be cut off.
            const int needed = list->fontMetrics().horizontalAdvance(rows[i]);
            QVERIFY2(list->visualRect(units->model()->index(i, 0)).width() > needed, qPrintable(rows[i]));
        }
        units->hidePopup();
    }

    void fieldsShowTheDevice()
    {
        SettingsSnapshot settings = device;
        settings.reference_condition = "[60:14.696]";
        settings.mn_model = "MNEN 16726:2015";
        // Unit codes count from 1 and the box from 0, so code 3 is expected at index 2.
        settings.measurement_unit = 3;
        settings.mov_avg_analog = text("Enabled");
        settings.mov_avg_analog_count = 25;
        // The lower bound is set above the upper one, and both must still be shown as read. A
        // whole number gains a decimal, 30.0, and 12.34567 is not rounded.
        settings.analog_min = 30;
        settings.analog_max = 12.34567;
        form->update_settings_fields(settings);
        QCOMPARE(named<DropDownLabel>(form, "refConditionDropDownLabel")->dropDown->currentIndex(), 6);
        QCOMPARE(named<DropDownLabel>(form, "methaneNumberDropDownLabel")->dropDown->currentIndex(), 1);
        QCOMPARE(named<DropDownLabel>(form, "unitDropDownLabel")->dropDown->currentIndex(), 2);
        QCOMPARE(named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit->text(), QString("18"));
        QCOMPARE(named<LineLabel>(form, "averageGranularityLabel")->lineEdit->text(), QString("30"));
        QVERIFY(named<NRadioButtons>(named<RadioSetup>(form, "averageSetup"), "averageRadioButtons")
                    ->radioButtons[1]
                    ->isChecked());
        QCOMPARE(named<QLineEdit>(named<RadioSetup>(form, "averageSetup"), "averageNumberText")->text(), QString("10"));
        QVERIFY(named<QLineEdit>(named<RadioSetup>(form, "averageSetup"), "averageNumberText")->isEnabled());
        QVERIFY(named<NRadioButtons>(named<RadioSetup>(form, "averageSetupAnalog"), "averageRadioButtons")
                    ->radioButtons[1]
                    ->isChecked());
        QCOMPARE(named<QLineEdit>(named<RadioSetup>(form, "averageSetupAnalog"), "averageNumberText")->text(),
                 QString("25"));
        QCOMPARE(named<DropDownLabel>(form, "analogOutputDropDown")->dropDown->currentText(), text("Hs"));
        QCOMPARE(named<LineLabel>(form, "analogMin")->lineEdit->text(), QString("30.0"));
        QCOMPARE(named<LineLabel>(form, "analogMax")->lineEdit->text(), QString("12.34567"));
        QCOMPARE(form->calibrationPanel()->min_DAC->lineEdit->text(), QString("800"));
        QCOMPARE(form->calibrationPanel()->max_DAC->lineEdit->text(), QString("4000"));
        // An empty console means that no step of the read-back had anything to warn about.
        QCOMPARE(console->text(), QString());
    }

    // Each case fails one step of the read-back: the other steps still fill their fields, and the
    // fields of the failed step are greyed with the reason as their tool tip and named, with the
    // reason, on the warning line above Apply. Apply leaves them out until the user sets them.
    void readBackStepFailsAlone_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("title");
        // Register addresses that Apply must leave unwritten while the field is marked.
        QTest::addColumn<QList<int>>("leftOut");
        QTest::newRow("unknown model") << "correlative_model"
                                       << "Model Mix99"
                                       << "Model Mix99"
                                       << "compositionRangeDropDownLabel" << text("CorrelativeModel") << QList<int>{18};
        // Two digits are too few for the three base models, so the step fails as a whole and the
        // model box is the field marked for it.
        QTest::newRow("two-digit availability")
            << "available_models"
            << "11"
            << "11"
            << "compositionRangeDropDownLabel" << text("CorrelativeModel") << QList<int>{18};
        QTest::newRow("unknown reference")
            << "reference_condition"
            << "[1:2]"
            << "[1:2]"
            << "refConditionDropDownLabel" << text("MeteringReferenceConditions") << QList<int>{1};
        // The form offers no choice for an hourly average. Addresses 2 and 3 hold the Modbus half
        // of the averages, so those two are left out.
        QTest::newRow("hourly Modbus average") << "mov_avg_Modbus" << text("Hourly") << text("Hourly") << "averageSetup"
                                               << text("ModbusMA") << QList<int>{2, 3};
    }
    void readBackStepFailsAlone()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QFETCH(QString, widget);
        QFETCH(QString, title);
        QFETCH(QList<int>, leftOut);
        // Reading a good device first gives the fields older values, so a step that silently did
        // not run would leave a visible difference.
        form->update_settings_fields(device);  // a first device: Modbus average on, MNISO, [15:0]
        QVERIFY(named<QLabel>(form, "notReadLabel")->isHidden());
        SettingsSnapshot settings = device;
        // These five values differ from the first device and belong to steps other than the
        // failing one; each is looked for below, in the form, the write log or both.
        settings.mn_model = "MNEN 16726:2015";
        settings.custom_models = 1021;
        settings.mov_avg_analog = text("Enabled");
        settings.mov_avg_analog_count = 99;
        settings.Nimbo_serial_ID_str = "7654321";
        if (field == "correlative_model")
            settings.correlative_model = value;
        else if (field == "available_models")
            settings.available_models = value.toLongLong();
        else if (field == "reference_condition")
            settings.reference_condition = value;
        else
            settings.mov_avg_Modbus = value;
        // Drops the output of the first read-back so that the warning count below belongs to the
        // second.
        console->take();
        form->update_settings_fields(settings);

        const QString printed = console->take();
        // One failed step gives one warning, even when, as for the averages, it covers more than
        // one register.
        QCOMPARE(printed.count(text("WarnSettingsNotUpdated")), 1);
        QVERIFY2(printed.contains(reason), qPrintable(printed));
        // Every other step has run.
        QVERIFY(form->offeredModels().contains("Mix10"));
        QCOMPARE(named<DropDownLabel>(form, "methaneNumberDropDownLabel")->dropDown->currentIndex(), 1);
        QVERIFY(named<NRadioButtons>(named<RadioSetup>(form, "averageSetupAnalog"), "averageRadioButtons")
                    ->radioButtons[1]
                    ->isChecked());
        QCOMPARE(named<QLineEdit>(named<RadioSetup>(form, "averageSetupAnalog"), "averageNumberText")->text(),
                 QString("99"));
        QCOMPARE(named<LineLabel>(form, "systemSerialLabel")->lineEdit->text(), QString("7654321"));

        // The failed step's field is marked on the form, and only that one.
        auto* marked = form->findChild<QWidget*>(widget);
        QVERIFY(marked);
        QVERIFY(marked->property("notRead").toBool());
        // The greyed look comes from a graphics effect on the widget, so the presence of an effect
        // stands for it here.
        QVERIFY(marked->graphicsEffect());
        QVERIFY2(marked->toolTip().contains(reason), qPrintable(marked->toolTip()));
        // Fields of other steps must carry neither the mark nor the effect. The analog average is
        // among them although it shares its register block with the Modbus average.
        for (QWidget* other : std::initializer_list<QWidget*>{
                 named<DropDownLabel>(form, "methaneNumberDropDownLabel"),
                 named<DropDownLabel>(form, "unitDropDownLabel"), named<LineLabel>(form, "NimboModbusAddressLabel"),
                 named<RadioSetup>(form, "averageSetupAnalog"), named<LineLabel>(form, "systemSerialLabel"),
                 named<DropDownLabel>(form, "analogOutputDropDown")})
            QVERIFY2(!other->property("notRead").toBool() && !other->graphicsEffect(), qPrintable(other->objectName()));
        QVERIFY(named<QLabel>(form, "notReadLabel")->isVisible());
        QVERIFY2(named<QLabel>(form, "notReadLabel")->text().contains(title + " (")
                     && named<QLabel>(form, "notReadLabel")->text().contains(reason),
                 qPrintable(named<QLabel>(form, "notReadLabel")->text()));
        // Both positions are mapped into the form's coordinates, as the label and the button need
        // not have the same parent.
        const QPoint label = named<QLabel>(form, "notReadLabel")->mapTo(form.get(), QPoint(0, 0));
        const QPoint button = named<QPushButton>(form, "applyButton")->mapTo(form.get(), QPoint(0, 0));
        QVERIFY(label.y() + named<QLabel>(form, "notReadLabel")->height() <= button.y());  // above Apply

        // Apply writes everything the read-back filled, and nothing of the failed step.
        apply();
        const WriteList writes = configuration();
        for (const int address : leftOut)
            QVERIFY2(at(writes, address).isEmpty(), qPrintable(QString::number(address)));
        QCOMPARE(at(writes, 19), (QList<QList<int>>{{1}}));
        QCOMPARE(at(writes, 49), (QList<QList<int>>{{18}}));
        // The serial number is split into two registers, high word first: 7654321 is 0x74CBB1,
        // which gives 0x0074 and 0xCBB1.
        QCOMPARE(at(writes, 112), (QList<QList<int>>{{0x0074, 0xCBB1}}));
        QCOMPARE(at(writes, 34), (QList<QList<int>>{{2}}));
    }

    // A field the user sets is the user's: it loses its mark and goes with the next Apply.
    void editedFieldIsNoLongerMarked()
    {
        SettingsSnapshot settings = device;
        settings.reference_condition = "[1:2]";
        form->update_settings_fields(settings);
        QVERIFY(named<DropDownLabel>(form, "refConditionDropDownLabel")->property("notRead").toBool());
        QVERIFY(pickItem(named<DropDownLabel>(form, "refConditionDropDownLabel"), 3));
        // Waited for, since the mark may be taken off after the event loop has run.
        QTRY_VERIFY(!named<DropDownLabel>(form, "refConditionDropDownLabel")->property("notRead").toBool());
        QVERIFY(!named<DropDownLabel>(form, "refConditionDropDownLabel")->graphicsEffect());
        QVERIFY(named<DropDownLabel>(form, "refConditionDropDownLabel")->toolTip().isEmpty());
        QVERIFY(named<QLabel>(form, "notReadLabel")->isHidden());
        apply();
        // The second register holds the index plus one: the entry picked is 3, so 4 is expected.
        // The device's own condition at index 1 goes out as 2.
        QCOMPARE(at(configuration(), 0), (QList<QList<int>>{{1, 4}}));
    }

    // The fields show the device as it is: nothing to send, also when the read-back checked
    // another radio button or Apply was usable before.
    void readBackLeavesApplyDisabled()
    {
        QPushButton* applyButton = named<QPushButton>(form, "applyButton");
        QVERIFY(!applyButton->isEnabled());
        SettingsSnapshot settings = device;
        settings.mov_avg_Modbus = text("Disabled");  // the buttons' own state: nothing changes
        form->update_settings_fields(settings);
        QVERIFY(!applyButton->isEnabled());
        form->update_settings_fields(device);  // Modbus average on: the radio button changes
        // Checking a radio button from code emits the same kind of signals as a user's choice. The
        // read-back has to keep those from enabling Apply.
        QVERIFY(!applyButton->isEnabled());
        QCOMPARE(applyButton->styleSheet(), ButtonStyles::grey());
        // A real edit makes the button usable, so the next read-back has something to take back.
        typeInto(named<LineLabel>(form, "averageGranularityLabel")->lineEdit, "60");
        QVERIFY(applyButton->isEnabled());
        form->update_settings_fields(device);
        QVERIFY(!applyButton->isEnabled());
    }

    // After an Apply its answer stands beside the disabled button. Any change of any field of the
    // form makes the button usable again and takes away the answer, which was about the values
    // before the change.
    void everyEditOffersApplyAgain_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit :
             {"Modbus average count", "Modbus average count with Enter", "analog average count", "Modbus average off",
              "analog average on", "RTU address", "granularity", "system serial", "time", "model",
              "reference conditions", "units", "methane number", "analog parameter", "analog range", "4 mA", "20 mA"})
            QTest::newRow(edit) << QString(edit);
    }
    void everyEditOffersApplyAgain()
    {
        QFETCH(QString, edit);
        // The analog average starts active, which unlocks its count field and lets one edit click
        // an entry that is already checked.
        SettingsSnapshot settings = device;
        settings.mov_avg_analog = text("Enabled");
        settings.mov_avg_analog_count = 20;
        form->update_settings_fields(settings);
        AnalogOutput* output = named<AnalogOutput>(form, "analogOutput");
        const bool bounds = edit.startsWith("4 mA") || edit.startsWith("20 mA");
        // The bounds can be edited in the manual range alone. It is chosen before the Apply so
        // that typing is the one change left to test afterwards.
        if (bounds)
            QVERIFY(pickItem(named<DropDownLabel>(output, "analogCheckDropDown"), 1));
        apply();
        QPushButton* applyButton = named<QPushButton>(form, "applyButton");
        QLabel* answer = named<QLabel>(form, "applyResultLabel");
        // The lock must be over first; during it the button is disabled for another reason and
        // would prove nothing about the edit.
        QTRY_COMPARE(applyButton->text(), text("Apply"));
        QVERIFY(!applyButton->isEnabled());
        QCOMPARE(answer->text(), text("InfoApplyDone"));

        const auto count = [this](const char* setup) {
            return named<QLineEdit>(named<RadioSetup>(form, setup), "averageNumberText");
        };
        const auto radio = [this](const char* setup, int entry) {
            return named<NRadioButtons>(named<RadioSetup>(form, setup), "averageRadioButtons")->radioButtons[entry];
        };
        // Picks an entry that differs from the current one, index 1 from index 0 and index 0 from
        // anywhere else, so the value really changes.
        const auto pickOther = [](DropDownLabel* field) {
            return pickItem(field, field->dropDown->currentIndex() == 0 ? 1 : 0);
        };
        if (edit == "Modbus average count") {
            typeInto(count("averageSetup"), "30");
        } else if (edit == "Modbus average count with Enter") {
            typeInto(count("averageSetup"), "30");
            QTest::keyClick(count("averageSetup"), Qt::Key_Return);
        } else if (edit == "analog average count") {
            typeInto(count("averageSetupAnalog"), "30");
        } else if (edit == "Modbus average off") {
            QVERIFY(clickWhereSeen(nullptr, radio("averageSetup", 0)));
        } else if (edit == "analog average on") {
            // The entry already checked: a click on it is a choice all the same.
            QVERIFY(clickWhereSeen(nullptr, radio("averageSetupAnalog", 1)));
        } else if (edit == "RTU address") {
            typeInto(named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit, "19");
        } else if (edit == "granularity") {
            typeInto(named<LineLabel>(form, "averageGranularityLabel")->lineEdit, "60");
        } else if (edit == "system serial") {
            typeInto(named<LineLabel>(form, "systemSerialLabel")->lineEdit, "7654321");
        } else if (edit == "time") {
            QVERIFY(pickItem(named<DropDownLabel>(form, "timeButton"), 0));
        } else if (edit == "model") {
            QVERIFY(pickOther(named<DropDownLabel>(form, "compositionRangeDropDownLabel")));
        } else if (edit == "reference conditions") {
            QVERIFY(pickOther(named<DropDownLabel>(form, "refConditionDropDownLabel")));
        } else if (edit == "units") {
            QVERIFY(pickOther(named<DropDownLabel>(form, "unitDropDownLabel")));
        } else if (edit == "methane number") {
            QVERIFY(pickOther(named<DropDownLabel>(form, "methaneNumberDropDownLabel")));
        } else if (edit == "analog parameter") {
            QVERIFY(pickOther(named<DropDownLabel>(output, "analogOutputDropDown")));
        } else if (edit == "analog range") {
            QVERIFY(pickItem(named<DropDownLabel>(output, "analogCheckDropDown"), 1));
        } else if (edit == "4 mA") {
            typeInto(named<LineLabel>(output, "analogMin")->lineEdit, "12.5");
        } else if (edit == "20 mA") {
            typeInto(named<LineLabel>(output, "analogMax")->lineEdit, "99");
        } else {
            // A row added to the table without a branch here fails by name instead of passing
            // without an edit.
            QFAIL(qPrintable("no such edit: " + edit));
        }
        QTRY_VERIFY(applyButton->isEnabled());
        QCOMPARE(applyButton->styleSheet(), ButtonStyles::action());
        // The old answer described the values before this edit and must not stand beside the new
        // ones.
        QCOMPARE(answer->text(), QString());
    }

    // Everything read from the device, Apply at level 2: the clock at once, then the
    // configuration, each behind the password window.
    void fullApply()
    {
        form->update_settings_fields(device);
        // Takes any reset request that is still pending, so the one found after the Apply was made
        // by it.
        client.take_graph_reset();
        // Taken before the press: the form's first clock reading returns this very value and then
        // moves the clock on.
        const QDateTime time = now;
        apply();
        // The whole log in order, so an extra, missing or moved write fails. Address 2 starts a
        // block of four with both averages: active, 10, off, 10. Address 39 holds the granularity
        // as a 32-bit float, high word first: 30.0 is 0x41F00000. The serial number 1234567 is
        // 0x12D687 and splits into 0x0012 and 0xD687.
        const WriteList expected{
            {100, window2()},        {10, clock(time)}, {100, closed}, {100, window2()}, {0, {1, 2}},
            {2, {1, 10, 0, 10}},     {18, {0}},         {19, {0}},     {34, {2}},        {39, {0x41F0, 0}},
            {112, {0x0012, 0xD687}}, {49, {18}},        {100, closed}};
        QCOMPARE(writeList(*sim), expected);
        // The log also records writes the simulator turned down, so a matching list alone does not
        // show that they took effect.
        for (const auto& record : sim->writeLog())
            QVERIFY(record.accepted);
        QVERIFY(client.graph_reset_requested());
        // The busy cursor is application-wide; one left set would stay after the form is gone.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY2(!console->text().contains(text("WarnFieldsLeftOut")), qPrintable(console->text()));
        QVERIFY2(console->text().contains(text("InfoApplyDone")), qPrintable(console->text()));

        // Checked straight after the press, before the event loop can end the short lock.
        QCOMPARE(named<QPushButton>(form, "applyButton")->text(), text("ApplyingChanges"));
        QVERIFY(!named<QPushButton>(form, "applyButton")->isEnabled());
        QTRY_COMPARE(named<QPushButton>(form, "applyButton")->text(), text("Apply"));
        // The end of the lock alone must not enable the button, because nothing has been edited
        // since the Apply.
        QVERIFY(!named<QPushButton>(form, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(form, "applyButton")->styleSheet(), ButtonStyles::grey());
    }

    // The link goes while Apply holds the bus: reported, nothing ends, the cursor comes back.
    void lostLinkDuringApply()
    {
        form->update_settings_fields(device);
        QCOMPARE(client.getData(), 0);   // the simulator has taken this connection
        QVERIFY(sim->command("close"));  // returns once it is closed
        apply();
        // The message has a placeholder whose filling is not known here, so the part before the
        // first percent sign is compared.
        QVERIFY2(console->text().contains(text("ErrCommandLost").section('%', 0, 0)), qPrintable(console->text()));
        QVERIFY(!QGuiApplication::overrideCursor());
        // A failed Apply has to give the bus back, otherwise later requests of the shared client
        // could not get it.
        QVERIFY(ClientTestAccess::bus_free(client));
        // Reconnects for the tests that follow; cleanup insists on a connected client. The zero
        // from getData below shows that polling works again.
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QCOMPARE(client.getData(), 0);
    }

    // A change while Apply is locked is not lost: the button is usable once the lock is over.
    void changeDuringTheLockEnablesAfterIt()
    {
        form->update_settings_fields(device);
        apply();
        // Chosen with the keyboard: a popup would run the event loop, and a busy machine could
        // let the short lock end before the choice.
        QComboBox* conditions = named<DropDownLabel>(form, "refConditionDropDownLabel")->dropDown;
        // Guards the test itself: if the box already stood on index 3, the loop below would press
        // no key and no change would be made.
        QVERIFY(conditions->currentIndex() != 3);
        while (conditions->currentIndex() != 3)
            QTest::keyClick(conditions, conditions->currentIndex() < 3 ? Qt::Key_Down : Qt::Key_Up);
        // The edit is noted but must not break the lock, which still has to run its time.
        QVERIFY(!named<QPushButton>(form, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(form, "applyButton")->text(), text("ApplyingChanges"));
        QTRY_VERIFY(named<QPushButton>(form, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(form, "applyButton")->text(), text("Apply"));
    }

    // A value outside its field's range refuses the whole Apply before its first write, the clock
    // included, and names the field; Apply stays usable, and the corrected value then goes.
    void outOfRangeRefusesTheApply_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<int>("address");
        // Builds the message expected for a bound: the title of the field and the text exactly as
        // typed.
        const auto bound = [](const char* title, const char* typed) {
            return PlaceholderText::fill(text("ErrAnalogBoundRange"), {text(title), typed});
        };
        QTest::newRow("address 0") << "address"
                                   << "0" << PlaceholderText::fill(text("ErrModbusRange"), {"0"}) << "18" << 49;
        // Modbus device addresses run from 1 to 247, so 0 and 248 are the nearest values on either
        // side that have to be refused.
        QTest::newRow("address 248") << "address"
                                     << "248" << PlaceholderText::fill(text("ErrModbusRange"), {"248"}) << "18" << 49;
        QTest::newRow("address 256") << "address"
                                     << "256" << PlaceholderText::fill(text("ErrModbusRange"), {"256"}) << "18" << 49;
        QTest::newRow("address empty") << "address"
                                       << "" << text("ErrModbusNotNumber") << "18" << 49;
        // The serial number has two 16-bit registers. 4294967296 is 2 to the power of 32, one more
        // than they can hold, and the corrected value is the largest that fits.
        QTest::newRow("serial 4294967296")
            << "serial"
            << "4294967296" << PlaceholderText::fill(text("ErrSystemSerialRange"), {"4294967296"}) << "4294967295"
            << 112;
        QTest::newRow("serial -1") << "serial"
                                   << "-1" << PlaceholderText::fill(text("ErrSystemSerialRange"), {"-1"}) << "0" << 112;
        QTest::newRow("granularity 0") << "granularity"
                                       << "0" << PlaceholderText::fill(text("ErrAvgGranularityRange"), {"0"}) << "1"
                                       << 39;
        // Together with the row for 0 this marks out the range: 1 and 86400 are accepted as
        // corrections, 0 and 99999 are not.
        QTest::newRow("granularity 99999")
            << "granularity"
            << "99999" << PlaceholderText::fill(text("ErrAvgGranularityRange"), {"99999"}) << "86400" << 39;
        QTest::newRow("granularity empty")
            << "granularity"
            << "" << PlaceholderText::fill(text("ErrAvgGranularityRange"), {""}) << "60" << 39;
        QTest::newRow("Modbus count 50000")
            << "modbusCount"
            << "50000" << PlaceholderText::fill(text("ErrMovingAverageCount"), {text("ModbusMA")}) << "10000" << 2;
        // An empty count is refused although 0 is a valid one, so empty text must not be read as
        // zero.
        QTest::newRow("Modbus count empty")
            << "modbusCount"
            << "" << PlaceholderText::fill(text("ErrMovingAverageCount"), {text("ModbusMA")}) << "0" << 2;
        QTest::newRow("analog count 10001")
            << "analogCount"
            << "10001" << PlaceholderText::fill(text("ErrMovingAverageCount"), {text("AnalogMA")}) << "10000" << 2;
        // Five decimals are accepted and six are refused, although the number itself lies well
        // inside the range.
        QTest::newRow("4 mA, six decimals") << "min"
                                            << "1.123456" << bound("4mA", "1.123456") << "1.12345" << 35;
        QTest::newRow("20 mA above 1000000") << "max"
                                             << "1000000.5" << bound("20mA", "1000000.5") << "1000000" << 37;
        // Equal to 1000 and thus within the range; it is the notation that is refused, and the
        // plain 1000 then goes through.
        QTest::newRow("20 mA exponent") << "max"
                                        << "1e3" << bound("20mA", "1e3") << "1000" << 37;
        QTest::newRow("4 mA empty") << "min"
                                    << "" << bound("4mA", "") << "0" << 35;
    }
    void outOfRangeRefusesTheApply()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, corrected);
        QFETCH(int, address);
        form->update_settings_fields(device);
        // The bounds are checked and written in the manual range, so that range has to be chosen
        // for their rows.
        if (field == "min" || field == "max")
            QVERIFY(pickItem(named<DropDownLabel>(form, "analogCheckDropDown"), 1));
        if (field == "analogCount")  // the device reports it off, which locks the count
            QTest::mouseClick(named<NRadioButtons>(named<RadioSetup>(form, "averageSetupAnalog"), "averageRadioButtons")
                                  ->radioButtons[1],
                              Qt::LeftButton);
        // Set as a paste or an earlier read-back would leave it: the validators let some of these
        // through while typing, and others never reach the field by the keyboard.
        QLineEdit* line = field == "address"       ? named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit
                          : field == "serial"      ? named<LineLabel>(form, "systemSerialLabel")->lineEdit
                          : field == "granularity" ? named<LineLabel>(form, "averageGranularityLabel")->lineEdit
                          : field == "modbusCount"
                              ? named<QLineEdit>(named<RadioSetup>(form, "averageSetup"), "averageNumberText")
                          : field == "analogCount"
                              ? named<QLineEdit>(named<RadioSetup>(form, "averageSetupAnalog"), "averageNumberText")
                          : field == "min" ? named<LineLabel>(form, "analogMin")->lineEdit
                                           : named<LineLabel>(form, "analogMax")->lineEdit;
        // setText bypasses the validator, and Qt does not report it as an edit by the user. Apply
        // becomes usable through the range picked in apply().
        line->setText(typed);
        apply();
        QVERIFY2(console->text().contains(message), qPrintable(console->text()));
        QVERIFY(console->text().contains(text("ErrApplyRefused")));
        QVERIFY(!console->text().contains(text("InfoApplyDone")));
        // Beside Apply as well, where the eyes are when it is pressed.
        QVERIFY2(named<QLabel>(form, "applyResultLabel")->text().contains(message),
                 qPrintable(named<QLabel>(form, "applyResultLabel")->text()));
        // An empty log covers the clock too, which would otherwise be the first thing written.
        QCOMPARE(writeList(*sim), WriteList{});
        // A refusal starts no lock, so the user can correct the value and press again at once.
        QVERIFY(named<QPushButton>(form, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(form, "applyButton")->text(), text("Apply"));

        // Empties the capture, so the success message checked below comes from the second Apply.
        console->take();
        line->setText(corrected);
        apply();
        QVERIFY2(console->text().contains(text("InfoApplyDone")), qPrintable(console->text()));
        QCOMPARE(named<QLabel>(form, "applyResultLabel")->text(), text("InfoApplyDone"));
        // Asks for a write at the address of the corrected field; the value written is not
        // compared here.
        QVERIFY(!at(configuration(), address).isEmpty());
    }

    // Outside its range in a field the user cannot change here (hidden by the firmware, locked by
    // the level): that value is left out, the rest goes.
    void lockedFieldOutsideItsRangeIsLeftOut()
    {
        SettingsSnapshot settings = device;
        // This firmware hides the serial number field, and the value on the next line is one above
        // what its two registers hold.
        settings.fv_str = "403";
        settings.Nimbo_serial_ID_str = "4294967296";
        settings.Nimbo_modbus_addr = "0";
        form->update_settings_fields(settings);
        QVERIFY(named<LineLabel>(form, "systemSerialLabel")->isHidden());
        // Stands in for the lock of a lower login level, so the bad address is one the user has no
        // means to correct.
        named<LineLabel>(form, "NimboModbusAddressLabel")->setEnabled(false);
        apply();
        const WriteList writes = configuration();
        QVERIFY(at(writes, 112).isEmpty() && at(writes, 49).isEmpty());
        QCOMPARE(at(writes, 34), (QList<QList<int>>{{2}}));
        QVERIFY(console->text().contains(text("InfoApplyDone")));
        // The address left out is still named with its reason, even though the Apply as a whole
        // reports success.
        QVERIFY(console->text().contains(PlaceholderText::fill(text("ErrModbusRange"), {"0"})));
    }

    // Refused by the device: Apply says which write failed instead of reporting it done.
    void deviceRefusalIsReported()
    {
        form->update_settings_fields(device);
        // With a wrong password the simulator does not open the window, so it turns down the
        // writes that follow.
        client.set_Nimbo_password(passwordRegisters("WRONG9"));
        apply();
        // Restored before the checks: a failing check leaves the test at once and would hand the
        // wrong password on to the next one.
        client.set_Nimbo_password(levelPassword(2));
        const QString printed = console->text();
        // The clock at address 10 is the first write behind the window, so it is the one reported.
        QVERIFY2(printed.contains(PlaceholderText::fill(text("ErrApplyNotDone"), {"10"})), qPrintable(printed));
        QVERIFY(!printed.contains(text("InfoApplyDone")));
    }

    void textInTheAddressIsNotWritten()
    {
        form->update_settings_fields(device);
        // Set from code, as a validator may keep letters from being typed. Text and an empty field
        // share the same message.
        named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit->setText("x1");
        apply();
        QVERIFY(console->text().contains(text("ErrModbusNotNumber")));
        QVERIFY(at(configuration(), 49).isEmpty());
    }

    void pcTimeIsReadAtEachApply()
    {
        form->update_settings_fields(device);
        apply();
        // The second press waits in apply() until the lock of the first is over.
        apply();
        const auto times = at(writeList(*sim), 10);
        QCOMPARE(times.size(), 2);
        // The test clock moves 61 seconds per reading, so a time stored once and reused would show
        // up as two equal writes.
        QVERIFY(times[0] != times[1]);
    }

    void manualTimeIsWrittenAsConfirmed()
    {
        form->update_settings_fields(device);
        // Entry 1 is the manual time. Choosing it opens the editor without blocking, so the test
        // waits for the window to appear.
        QVERIFY(pickItem(named<DropDownLabel>(form, "timeButton"), 1));
        QTRY_VERIFY(named<DateTimeEdit>(form, "dateTimeWindow"));
        QVERIFY(named<DateTimeEdit>(form, "dateTimeWindow")->isVisible());
        QCOMPARE(named<DateTimeEdit>(form, "dateTimeWindow")->windowTitle(), text("TimeDateTitle"));
        QVERIFY(named<DateTimeEdit>(form, "dateTimeWindow")->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(named<DateTimeEdit>(form, "dateTimeWindow")->dateTimeEdit->displayFormat(),
                 QString("yyyy-MM-dd HH:mm:ss"));
        const QDateTime chosen(QDate(2023, 12, 31), QTime(23, 59, 58));
        named<DateTimeEdit>(form, "dateTimeWindow")->dateTimeEdit->setDateTime(chosen);
        QTest::mouseClick(named<DateTimeEdit>(form, "dateTimeWindow")->okButton, Qt::LeftButton);
        // The window is removed after it closes, possibly through the event loop, hence the wait
        // until it can no longer be found.
        QTRY_VERIFY(!named<DateTimeEdit>(form, "dateTimeWindow"));
        apply();
        apply();
        // A confirmed time is kept: both Applies write 2023, 12, 31, 23, 59, 58, whereas the PC
        // time would have moved on between them.
        QCOMPARE(at(writeList(*sim), 10), (QList<QList<int>>{clock(chosen), clock(chosen)}));
    }

    void manualTimeNeverConfirmedWritesNoTime()
    {
        form->update_settings_fields(device);
        apply();  // a PC time is stored now
        // Removes the clock write of the first Apply, so any write at address 10 found later
        // belongs to the second.
        sim->clearWriteLog();
        QVERIFY(pickItem(named<DropDownLabel>(form, "timeButton"), 1));
        QTRY_VERIFY(named<DateTimeEdit>(form, "dateTimeWindow"));
        named<DateTimeEdit>(form, "dateTimeWindow")->close();
        QTRY_VERIFY(!named<DateTimeEdit>(form, "dateTimeWindow"));
        apply();
        QVERIFY(console->text().contains(text("WarnTimeNotSet")));
        const WriteList writes = writeList(*sim);
        // The PC time stored by the first Apply must not slip in for the manual time that was not
        // confirmed. The configuration still goes, as the next check shows.
        QVERIFY(at(writes, 10).isEmpty());
        QCOMPARE(at(writes, 34), (QList<QList<int>>{{2}}));
    }

    // The model could not be shown: the form's default, or the previous device's model, must not
    // reach this device; everything this read-back did fill goes, also after the previous device.
    void failedStepWritesOnlyWhatWasFilled_data()
    {
        QTest::addColumn<bool>("previousDevice");
        QTest::newRow("defaults") << false;
        QTest::newRow("previous device") << true;
    }
    void failedStepWritesOnlyWhatWasFilled()
    {
        QFETCH(bool, previousDevice);
        if (previousDevice) {
            // This device differs in address and serial number, so values left over from it would
            // show in the writes as 42 or 0x0074, 0xCBB1.
            SettingsSnapshot other = device;
            other.Nimbo_modbus_addr = "42";
            other.Nimbo_serial_ID_str = "7654321";
            form->update_settings_fields(other);
            emit connection->loginInfoSignalTabs(2, false);  // logout
        }
        SettingsSnapshot settings = device;
        settings.correlative_model = "Model Mix99";
        form->update_settings_fields(settings);
        console->take();
        apply();

        // The same configuration block as in fullApply with address 18 missing, the one write that
        // belongs to the failed step.
        const WriteList expected{{100, window2()}, {0, {1, 2}},       {2, {1, 10, 0, 10}},     {19, {0}},
                                 {34, {2}},        {39, {0x41F0, 0}}, {112, {0x0012, 0xD687}}, {49, {18}},
                                 {100, closed}};
        QCOMPARE(configuration(), expected);
        const QString printed = console->text();
        QVERIFY2(printed.contains(PlaceholderText::fill(text("WarnFieldsLeftOut"), {text("CorrelativeModel")})),
                 qPrintable(printed));

        // What the user picks is the user's: the model now goes too.
        sim->clearWriteLog();
        QVERIFY(pickItem(named<DropDownLabel>(form, "compositionRangeDropDownLabel"), 1));
        apply();
        // Entry 1 is Mix06, written as 6. The user's choice is enough to send it, without another
        // read-back.
        QCOMPARE(at(configuration(), 18), (QList<QList<int>>{{6}}));
    }

    // Logged in again without a snapshot: the fields still show the previous login's device.
    void noReadBackAfterLogoutWritesNoConfiguration()
    {
        form->update_settings_fields(device);
        emit connection->loginInfoSignalTabs(2, false);
        emit connection->loginInfoSignalTabs(2, true);
        apply();
        // The window is opened and closed with nothing in between. Logging in again does not vouch
        // for field contents that were read under the earlier login.
        QCOMPARE(configuration(), (WriteList{{100, window2()}, {100, closed}}));
    }

    void hourlyAverageIsLeftAsItIs()
    {
        SettingsSnapshot settings = device;
        settings.mov_avg_Modbus = text("Hourly");
        form->update_settings_fields(settings);
        apply();
        const WriteList writes = configuration();
        // With both halves known, a single write at address 2 covers the registers 2 to 5. Here it
        // shrinks to the analog pair, which starts at address 4.
        for (const int address : {2, 3})
            QVERIFY(at(writes, address).isEmpty());
        QCOMPARE(at(writes, 4), (QList<QList<int>>{{0, 10}}));  // the analog average was read
        QCOMPARE(at(writes, 0), (QList<QList<int>>{{1, 2}}));
        QCOMPARE(at(writes, 49), (QList<QList<int>>{{18}}));
        // The steps after the averages still ran.
        QCOMPARE(at(writes, 34), (QList<QList<int>>{{2}}));
        QCOMPARE(at(writes, 112), (QList<QList<int>>{{0x0012, 0xD687}}));
    }

    void emptyAverageCountIsRefused()
    {
        form->update_settings_fields(device);
        typeInto(named<QLineEdit>(named<RadioSetup>(form, "averageSetup"), "averageNumberText"), "");
        apply();
        QVERIFY(console->text().contains(PlaceholderText::fill(text("ErrMovingAverageCount"), {text("ModbusMA")})));
        QCOMPARE(writeList(*sim), WriteList{});  // refused whole, before its first write
    }

    // Typed digits all reach the field, one too many included: the Apply names the range instead
    // of the field dropping a digit without a word.
    void typedGranularityOutsideTheRangeIsNamed()
    {
        form->update_settings_fields(device);
        QLineEdit* line = named<LineLabel>(form, "averageGranularityLabel")->lineEdit;
        // One digit more than the upper limit of 86400 has, so a length limit on the field would
        // have cut it to 10000, a valid value nobody typed.
        typeInto(line, "100000");
        QCOMPARE(line->text(), QString("100000"));
        apply();
        QVERIFY2(console->text().contains(PlaceholderText::fill(text("ErrAvgGranularityRange"), {"100000"})),
                 qPrintable(console->text()));
        QCOMPARE(writeList(*sim), WriteList{});
    }

    // The code written is not derived from the position: index 12 gives 13, but index 0 gives 2,
    // index 2 gives 1 and index 3 gives 10. Reordering the list or assuming index plus one would
    // set the wrong output.
    void analogParameterCodes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::newRow("O2") << "O2" << 12 << 13;
        QTest::newRow("N2") << "N2" << 16 << 17;
        QTest::newRow("Hs") << "Hs" << 0 << 2;
        QTest::newRow("WIs") << "WIs" << 2 << 1;
        QTest::newRow("WIi") << "WIi" << 3 << 10;
    }
    void analogParameterCodes()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(int, code);
        SettingsSnapshot settings = device;
        // The snapshot carries the parameter as translated text, so the form has to find its way
        // back from that text to the entry.
        settings.analog_output = language.translate(key);
        form->update_settings_fields(settings);
        QCOMPARE(named<DropDownLabel>(form, "analogOutputDropDown")->dropDown->currentIndex(), index);
        apply();
        QCOMPARE(at(configuration(), 34), (QList<QList<int>>{{code}}));
    }

    void analogRange()
    {
        form->update_settings_fields(device);
        AnalogOutput* output = named<AnalogOutput>(form, "analogOutput");
        // In the automatic range the bound fields are hidden and also disabled, so neither the
        // mouse nor the keyboard can reach them.
        QVERIFY(named<LineLabel>(output, "analogMin")->isHidden()
                && !named<LineLabel>(output, "analogMin")->isEnabled());
        apply();
        QVERIFY(at(configuration(), 35).isEmpty() && at(configuration(), 37).isEmpty());
        QVERIFY(!console->text().contains(text("InfoSetAnalogBounds")));

        QVERIFY(pickItem(named<DropDownLabel>(output, "analogCheckDropDown"), 1));
        QVERIFY(!named<LineLabel>(output, "analogMin")->isHidden()
                && named<LineLabel>(output, "analogMin")->isEnabled());
        QVERIFY(!named<LineLabel>(output, "analogMax")->isHidden()
                && named<LineLabel>(output, "analogMax")->isEnabled());
        typeInto(named<LineLabel>(output, "analogMin")->lineEdit, "12.5");
        typeInto(named<LineLabel>(output, "analogMax")->lineEdit, "99");
        apply();
        // Bounds go out as 32-bit floats, high word first: 12.5 is 0x41480000 and 99 is
        // 0x42C60000, so both low words are 0.
        QCOMPARE(at(configuration(), 35), (QList<QList<int>>{{0x4148, 0}}));
        QCOMPARE(at(configuration(), 37), (QList<QList<int>>{{0x42C6, 0}}));
        QVERIFY(console->take().contains(text("InfoSetAnalogBounds")));

        typeInto(named<LineLabel>(output, "analogMin")->lineEdit, "");
        // The earlier Applies have filled the log. It must be empty before the refused one for the
        // comparison with an empty list to mean anything.
        sim->clearWriteLog();
        apply();
        QVERIFY(console->take().contains(PlaceholderText::fill(text("ErrAnalogBoundRange"), {text("4mA"), ""})));
        QCOMPARE(writeList(*sim), WriteList{});
        // Back to a valid bound, so the last Apply depends on the change of range and not on the
        // empty field.
        typeInto(named<LineLabel>(output, "analogMin")->lineEdit, "12.5");

        QVERIFY(pickItem(named<DropDownLabel>(output, "analogCheckDropDown"), 0));
        QVERIFY(named<LineLabel>(output, "analogMin")->isHidden()
                && !named<LineLabel>(output, "analogMin")->isEnabled());
        apply();
        // Back in the automatic range the bound is no longer written, although its field still
        // holds 12.5.
        QVERIFY(at(configuration(), 35).isEmpty());
    }

    void languageRefreshKeepsTheChoices()
    {
        SettingsSnapshot settings = device;
        settings.available_models = 101;
        settings.correlative_model = text("Mix07");
        settings.mn_model = "MNEN 16726:2015";
        form->update_settings_fields(settings);
        QVERIFY(pickItem(named<DropDownLabel>(form, "analogCheckDropDown"), 1));
        // The language is changed first and the form told afterwards; from here on text() also
        // answers in the second language.
        language.current_language = 2;
        form->update_text();
        QCOMPARE(named<QGroupBox>(form, "group_config")->title(), text("CONFIGURATION"));
        QCOMPARE(named<LineLabel>(form, "NimboModbusAddressLabel")->label->text(), text("SetRTUAddress"));
        QCOMPARE(named<NRadioButtons>(named<RadioSetup>(form, "averageSetup"), "averageRadioButtons")
                     ->radioButtons[1]
                     ->text(),
                 text("ActiveMA"));
        QCOMPARE(named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown->currentText(), text("Mix07"));
        // The note on the unavailable model is translated as well, so the refresh has to remember
        // which entries carry a note.
        QCOMPARE(named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown->itemText(1),
                 text("InfoH2NotAvailable"));
        QCOMPARE(named<DropDownLabel>(form, "methaneNumberDropDownLabel")->dropDown->currentIndex(), 1);
        // The range is still manual and its bound fields still show, so rebuilding the texts must
        // not reset the boxes to their first entry.
        QCOMPARE(named<DropDownLabel>(form, "analogCheckDropDown")->dropDown->currentText(), text("Manual"));
        QVERIFY(!named<LineLabel>(form, "analogMin")->isHidden());
        QCOMPARE(form->calibrationPanel()->overrideDACButton->text(), text("Test4-20mAOutput"));
    }

    // Every field is found by its visible title, every button by its text; disabled parts and
    // entries say so.
    void accessibleByTitle()
    {
        SettingsSnapshot settings = device;
        // This value and the flags below give the form one disabled entry and one disabled box,
        // the two states checked at the end.
        settings.available_models = 101;
        settings.flags1 = 2;
        form->update_settings_fields(settings);
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form.get());
        for (const char* title :
             {"SetNimboDateAndTime", "CorrelativeModel", "MeteringReferenceConditions", "Units", "SetRTUAddress",
              "SetAvgGranularity", "SetSystemSerial", "MethaneNumber", "4-20mAOutputParameter", "4-20mAOutputRange",
              "ModbusMA", "AnalogMA", "4mAAdjustment", "20mAAdjustment", "DACValue"}) {
            // Searches the accessibility tree as a screen reader would, by title. A field whose
            // title is not tied to it is not found.
            QObject* found = findByTitle(root, text(title));
            QVERIFY2(found, title);
            QVERIFY2(!found->objectName().isEmpty(), title);
        }
        const QString apply = text("Apply");
        QCOMPARE(findByTitle(root, apply), named<QPushButton>(form, "applyButton"));
        QCOMPARE(findByTitle(root, text("Test4-20mAOutput")), form->calibrationPanel()->overrideDACButton);

        QComboBox* models = named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown;
        QVERIFY(QAccessible::queryAccessibleInterface(models)->state().disabled);
        QVERIFY(QAccessible::queryAccessibleInterface(form->calibrationPanel()->applyDACButton)->state().disabled);
        // The entry is looked up in the accessible tree of the list, because the items of a box
        // are no widgets of their own.
        QAccessibleInterface* entry =
            findInterface(QAccessible::queryAccessibleInterface(models->view()), text("InfoH2NotAvailable"));
        QVERIFY(entry);
        // The description gives the reason why the entry cannot be chosen, beside the disabled
        // state that tells no more than that it cannot.
        QCOMPARE(entry->text(QAccessible::Description), text("InfoModelNotAvailable"));
    }
};

QTEST_MAIN(TestSetupFrame)
#include "test_setup_frame.moc"
