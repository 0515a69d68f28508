// The 4-20 mA calibration panel against the in-process simulator: what its buttons send, as the
// simulator's write log shows it.
#include "AnalogCalib.h"
#include "ButtonStyles.h"
#include "DeviceTestSupport.h"
#include "FormTestSupport.h"
#include "LineLabel.h"
#include "PlaceholderText.h"

#include <QPushButton>
#include <QtTest>

using namespace testsupport;

namespace {

// Named so that calls inside the test class do not pick up QObject::tr, which the class inherits
// and which would hide the support library's function.
QString text(const char* keyword) { return testsupport::tr(keyword); }

// Handed to each panel as its lock time: short enough that waiting for an Apply button to come
// back costs little.
constexpr auto shortLock = std::chrono::milliseconds(50);
// Three zero registers, the values of the last write to address 100 in each expected command.
const QList<int> closed{0, 0, 0};

// The level password as a value list, in the form the write log is compared in; a command's first
// write puts it in address 100.
QList<int> window5()
{
    const auto words = level5();
    return {words[0], words[1], words[2]};
}

}  // namespace

// One simulator and one client serve the whole run, while each case gets a new connection and a
// new panel. A case clicks the panel's buttons, then compares the simulator's write log, the
// captured console text and the widgets' state. Since the log and the console are shared, they
// have to be emptied before the step under test, or earlier writes and messages would count as its
// own.
class TestAnalogCalib : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);
    // Declared after the language, so that English is selected before the client is constructed,
    // and before the panel, which is given a reference to it and must be destroyed first.
    Client client;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<AnalogCalib> panel;
    std::unique_ptr<ConsoleCapture> console;

private slots:
    void initTestCase()
    {
        QVERIFY(language.loaded());
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        console = std::make_unique<ConsoleCapture>();
    }

    void init()
    {
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        // Needed for every case: refusedCommandsAreNotShownDone leaves a wrong password in the
        // shared client.
        client.set_Nimbo_password(level5());
        panel = std::make_unique<AnalogCalib>(client, nullptr, shortLock);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // Emptied last, so that nothing written or printed while connecting and opening the panel
        // shows up in a case's results.
        sim->clearWriteLog();
        console->take();
    }

    // The panel goes while the client is still connected, the reverse of the order in init().
    void cleanup()
    {
        panel.reset();
        client.disconnect();
    }

    // An empty expected list marks input the panel must refuse; calibration() also derives from it
    // whether the success message may appear.
    void calibration_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<WriteList>("expected");
        QTest::addColumn<QString>("printed");
        // Both codes travel in a single write starting at address 30, between the password and the
        // zeros at address 100.
        QTest::newRow("800, 4020 as they are")
            << "800"
            << "4020" << WriteList{{100, window5()}, {30, {800, 4020}}, {100, closed}}
            << PlaceholderText::fill(text("InfoAnalog"), {"800", "4020"});
        QTest::newRow("4096 is the top") << "0"
                                         << "4096" << WriteList{{100, window5()}, {30, {0, 4096}}, {100, closed}}
                                         << PlaceholderText::fill(text("InfoAnalog"), {"0", "4096"});
        // One past the accepted top of 4096: nothing at all may be sent, not even the password.
        QTest::newRow("20 mA 4097") << "800"
                                    << "4097" << WriteList{} << text("ErrAnalogMax");
        QTest::newRow("empty 4 mA") << ""
                                    << "4020" << WriteList{} << text("ErrAnalogNum");
    }
    void calibration()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(WriteList, expected);
        QFETCH(QString, printed);
        typeInto(panel->min_DAC->lineEdit, low);
        typeInto(panel->max_DAC->lineEdit, high);
        QTest::mouseClick(panel->applyCalibButton, Qt::LeftButton);
        // Compares the whole list, so an extra write, a missing one or a changed order fails too.
        QCOMPARE(writeList(*sim), expected);
        QVERIFY2(console->text().contains(printed), qPrintable(console->text()));
        // Written is said only of what the device took.
        QCOMPARE(console->text().contains(text("InfoDACCalibrationDone")), !expected.isEmpty());
        // Locked with its message whatever the checks found, then back.
        QCOMPARE(panel->applyCalibButton->text(), text("ApplyingValues"));
        QVERIFY(!panel->applyCalibButton->isEnabled());
        // Waits with the event loop running, which the lock needs in order to end.
        QTRY_VERIFY(panel->applyCalibButton->isEnabled());
        QCOMPARE(panel->applyCalibButton->text(), text("Apply"));
    }

    void outputTest()
    {
        // The flag reads inversely: true means that no test runs and the next press starts one,
        // false means that a test is running.
        QVERIFY(panel->override_DAC);
        QVERIFY(!panel->test_DAC->isEnabled() && !panel->applyDACButton->isEnabled());
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(!panel->override_DAC);
        QCOMPARE(panel->overrideDACButton->text(), text("AnalogStopButton"));
        QVERIFY(panel->test_DAC->isEnabled() && panel->applyDACButton->isEnabled());
        QCOMPARE(panel->applyDACButton->styleSheet(), ButtonStyles::action());
        // Nothing was typed, so 800 is what the field holds in a new panel. The switch at address
        // 32 goes on before the code is written to 33, both within one password window.
        QCOMPARE(writeList(*sim), (WriteList{{100, window5()}, {32, {1}}, {33, {800}}, {100, closed}}));

        // The accepted value has to come first: the two refused ones after it leave 4096 as the
        // code last driven and the field empty, which the stop below relies on.
        for (const auto& [typed, accepted, message] :
             {std::tuple{"4096", true, PlaceholderText::fill(text("InfoAnalogSingle"), {"4096"})},
              std::tuple{"4097", false, text("ErrAnalogRange")}, std::tuple{"", false, text("ErrAnalogSingleNum")}}) {
            sim->clearWriteLog();
            console->take();
            // The previous round left the button locked, and a click on a disabled button would be
            // lost.
            QTRY_VERIFY(panel->applyDACButton->isEnabled());
            typeInto(panel->test_DAC->lineEdit, typed);
            QTest::mouseClick(panel->applyDACButton, Qt::LeftButton);
            QCOMPARE(panel->applyDACButton->text(), text("ApplyingValue"));
            QVERIFY2(console->text().contains(message), qPrintable(console->text()));
            QCOMPARE(writeList(*sim),
                     accepted ? (WriteList{{100, window5()}, {32, {1}}, {33, {4096}}, {100, closed}}) : WriteList{});
        }

        // Stopped with no number in the field: the code driven goes with the switch off.
        sim->clearWriteLog();
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(panel->override_DAC);
        QCOMPARE(panel->overrideDACButton->text(), text("AnalogStartButton"));
        QVERIFY(!panel->test_DAC->isEnabled());
        // 4096 comes from the last accepted Apply, not from the field, which is empty by now.
        QCOMPARE(writeList(*sim), (WriteList{{100, window5()}, {32, {0}}, {33, {4096}}, {100, closed}}));
        // The test Apply button was locked when the test stopped: its lock ends with the test's state.
        QVERIFY(!panel->applyDACButton->isEnabled());
        // The text shows that the lock has ended; only then does the disabled state checked next
        // come from the stopped test rather than from the lock.
        QTRY_COMPARE(panel->applyDACButton->text(), text("Apply"));
        QVERIFY(!panel->applyDACButton->isEnabled());
        QCOMPARE(panel->applyDACButton->styleSheet(), ButtonStyles::grey());
    }

    // A level password that opens no window: the device refuses every command of the panel, and
    // the panel shows neither a running test nor a written calibration.
    void refusedCommandsAreNotShownDone()
    {
        // Only the client's password changes, so the refusal has to come from the device and not
        // from the panel's own input checks.
        const auto wrong = passwordRegisters("WRONG9");
        client.set_Nimbo_password(wrong);
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(panel->override_DAC);
        QVERIFY(panel->overrideDACButton->text() != text("AnalogStopButton"));
        QVERIFY(!panel->test_DAC->isEnabled() && !panel->applyDACButton->isEnabled());
        QVERIFY2(console->text().contains(text("ErrAnalogTestNotStarted")), qPrintable(console->text()));
        QVERIFY(!console->text().contains(text("InfoStartAnalogTest")));

        console->take();
        QTest::mouseClick(panel->applyCalibButton, Qt::LeftButton);
        QVERIFY(!console->text().contains(text("InfoDACCalibrationDone")));
        // The printed message has its placeholders filled in, so only the part before the first
        // '%' can be compared.
        QVERIFY2(console->text().contains(text("ErrWriteRefused").section('%', 0, 0)), qPrintable(console->text()));
        // Writes to address 100 may be accepted even with wrong words; every other write must have
        // been refused.
        for (const auto& record : sim->writeLog())
            QVERIFY(record.address == 100 || !record.accepted);
    }

    // Closing the tool stops a running test while the link is open; a logout leaves it running
    // for the next login to stop.
    void stoppedAtCloseNotAtLogout()
    {
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(!panel->override_DAC);
        client.disconnect();  // a logout
        sim->clearWriteLog();
        // Without a link the test cannot be stopped, so the flag must stay false; otherwise the
        // call after reconnecting would find nothing to stop.
        panel->stop_for_close();
        QVERIFY(!panel->override_DAC);
        QCOMPARE(writeList(*sim), WriteList{});

        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        panel->stop_for_close();
        QVERIFY(panel->override_DAC);
        // The password was not set again after reconnecting, so the client has to keep it across a
        // disconnect. 800 is the code the test was started with.
        QCOMPARE(writeList(*sim), (WriteList{{100, window5()}, {32, {0}}, {33, {800}}, {100, closed}}));
        for (const auto& record : sim->writeLog())
            QVERIFY(record.accepted);
        sim->clearWriteLog();
        panel->stop_for_close();  // nothing runs any more
        QCOMPARE(writeList(*sim), WriteList{});
    }

    // The field is checked before anything is sent, so the switch at address 32 is never turned on
    // without a code to drive.
    void startWithoutANumberStartsNothing()
    {
        panel->test_DAC->lineEdit->clear();
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(panel->override_DAC);
        QVERIFY(console->text().contains(text("ErrAnalogSingleNum")));
        QCOMPARE(writeList(*sim), WriteList{});
    }

    // Unlike stop_for_close(), a press of the stop button without a link returns the panel to its
    // resting state, although nothing is written. The second press is then a start, which must be
    // turned down and leave the flag true.
    void disconnectedClientSendsNothing()
    {
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);  // a test runs
        QVERIFY(!panel->override_DAC);
        client.disconnect();
        sim->clearWriteLog();
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(panel->override_DAC);
        QCOMPARE(panel->overrideDACButton->text(), text("AnalogStartButton"));
        QVERIFY(!panel->test_DAC->isEnabled() && !panel->applyDACButton->isEnabled());
        QTest::mouseClick(panel->overrideDACButton, Qt::LeftButton);
        QVERIFY(panel->override_DAC);
        QCOMPARE(writeList(*sim), WriteList{});
    }
};

// The panel is a widget and is shown on screen, so this test needs the full application object,
// not the GUI-less main.
QTEST_MAIN(TestAnalogCalib)
#include "test_analog_calib.moc"
