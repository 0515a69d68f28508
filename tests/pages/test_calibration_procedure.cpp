#include "ButtonStyles.h"
#include "CalibrationProcedure.h"
#include "ClientTestAccess.h"
#include "DeviceTestSupport.h"
#include "MouseReach.h"
#include "dataDownloader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

// The four procedure windows against the simulator on loopback, with the product's downloader
// polling ten times a second so that the device's calibration flags reach the client. The windows'
// locks are shortened; the result delay stays long enough for several polls after the command.
using namespace testsupport;
using Kind = CalibrationProcedure::Kind;
using Writes = QList<QPair<int, QList<int>>>;  // address, values

Q_DECLARE_METATYPE(CalibrationProcedure::Kind)

namespace {

const PollingTiming fastPolling{std::chrono::milliseconds(100), 20};
const ProcedureTiming shortLocks{std::chrono::milliseconds(300), std::chrono::milliseconds(1000)};

// What the test needs to know of each procedure, from the outside.
struct Expected {
    QStringList checklist;
    bool span;
    const char* buttonName;
    const char* idle;
    const char* busy;
    const char* done;
    const char* failed;
    const char* groupTitle;
    int command;
};

const Expected& expected(Kind kind)
{
    static const QStringList rest{"FlowRate", "TemperatureValidation", "PressureValidation"};
    static const std::map<Kind, Expected> table{
        {CalibrationProcedure::CO2_zero,
         {QStringList{"ZeroMedium"} + rest, false, "startZeroButton", "StartZero", "ZeroingCO2Sensor", "ZeroedCO2",
          "ZeroFailed", "ZERO_GROUP", 28001}},
        {CalibrationProcedure::CO2_span,
         {rest, true, "startSpanButton", "StartSpan", "SpanningCO2Sensor", "SpannedCO2", "SpanFailed", "SPAN_GROUP",
          28002}},
        {CalibrationProcedure::CH4_zero,
         {QStringList{"CH4ZeroMedium"} + rest, false, "startZeroButton", "StartZeroCH4", "ZeroingCH4Sensor",
          "ZeroedCH4", "ZeroFailed", "ZEROCH4_GROUP", 28003}},
        {CalibrationProcedure::CH4_span,
         {rest, true, "startSpanButton", "StartSpanCH4", "SpanningCH4Sensor", "SpannedCH4", "SpanFailed",
          "SPANCH4_GROUP", 28004}},
    };
    return table.at(kind);
}

void addKindRows(const char* suffix = "")
{
    for (Kind kind : CalibrationProcedure::kinds) {
        const QByteArray name = QByteArray(expected(kind).idle) + suffix;
        QTest::newRow(name.constData()) << kind;
    }
}

// The current language's text; QObject::tr would shadow the support library's shown() in the class.
QString shown(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
QString shown(const QString& keyword) { return Language::instance().translate(keyword); }

QList<int> pw()
{
    const auto words = level5();
    return {words[0], words[1], words[2]};
}

}  // namespace

class TestCalibrationProcedure : public QObject {
    Q_OBJECT
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<dataDownloader> downloader;
    std::unique_ptr<ConsoleCapture> console;
    std::unique_ptr<CalibrationProcedure> window;
    std::unique_ptr<Client> client;

    // The widgets as a user or a screen reader finds them: by their visible texts.
    QPushButton* buttonWithText(const QString& text) const
    {
        QPushButton* found = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text) {
                if (found)
                    return nullptr;  // ambiguous
                found = button;
            }
        return found;
    }
    QCheckBox* boxWithText(const QString& text) const
    {
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->text() == text)
                return box;
        return nullptr;
    }
    QLineEdit* fieldCaptioned(const QString& caption) const
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == caption)
                return qobject_cast<QLineEdit*>(label->buddy());
        return nullptr;
    }

    // Opens the window of `kind`; returns its start button, found by its idle text.
    QPushButton* open(Kind kind, ProcedureTiming timing = shortLocks)
    {
        window = std::make_unique<CalibrationProcedure>(kind, *client, nullptr, timing);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return buttonWithText(shown(expected(kind).idle));
    }
    // Ticks every box of the checklist but the ones named in `unticked`.
    bool tick(Kind kind, const QStringList& unticked = {})
    {
        for (const QString& keyword : expected(kind).checklist) {
            QCheckBox* box = boxWithText(shown(keyword));
            if (!box)
                return false;
            box->setChecked(!unticked.contains(keyword));
        }
        return true;
    }
    bool setMolePercent(const QString& text)
    {
        QLineEdit* field = fieldCaptioned(shown("SpanMolePercent"));
        if (!field)
            return false;
        field->setText(text);
        return true;
    }
    Writes writes() const
    {
        Writes list;
        for (const auto& record : sim->writeLog())
            list.append({record.address, QList<int>(record.values.begin(), record.values.end())});
        return list;
    }
    // With 2.5 mol % in a span: 0x4020, 0x0000 as a real, high word first.
    static Writes commandWrites(Kind kind)
    {
        const Expected& e = expected(kind);
        Writes list{{100, pw()}};
        if (e.span)
            list += {{52, {0x4020, 0}}, {52, {0x4020, 0}}};
        list += {{41, {e.command}}, {100, {0, 0, 0}}};
        return list;
    }
    bool calibrationFlagsClear() const
    {
        return !client->calibration_flag(Client::CalibrationFlag::CO2Zeroed)
               && !client->calibration_flag(Client::CalibrationFlag::CO2Spanned)
               && !client->calibration_flag(Client::CalibrationFlag::CH4Zeroed)
               && !client->calibration_flag(Client::CalibrationFlag::CH4Spanned);
    }
    static bool looksIdle(QPushButton* button, const char* text)
    {
        return button->isEnabled() && button->text() == shown(text) && button->styleSheet() == ButtonStyles::action();
    }
    // Ticks everything, presses and waits for the result.
    void runToResult(Kind kind, QPushButton* button)
    {
        QVERIFY(tick(kind));
        if (expected(kind).span)
            QVERIFY(setMolePercent("2.5"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
        console = std::make_unique<ConsoleCapture>();
    }

    // A fresh device for each case: no calibration flag is left over from the previous one.
    void init()
    {
        nimbo::sim::SimulatorOptions options;
        options.timeScale = 20;  // calibrations take 50 ms
        std::string error;
        sim = startTestSimulator(options, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        client->set_Nimbo_password(level5());
        downloader = std::make_unique<dataDownloader>(*client, nullptr, fastPolling);
        downloader->start();
        QTRY_VERIFY_WITH_TIMEOUT(calibrationFlagsClear(), 30000);
        sim->clearWriteLog();
        console->take();
    }
    void cleanup()
    {
        window.reset();
        downloader.reset();
        client->disconnect();
        sim.reset();
        Language::instance().current_language = 1;
    }

    void refusedWithoutTheChecklist_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("molePercent");
        QTest::addColumn<QString>("unticked");
        QTest::addColumn<bool>("notANumber");
        QTest::addColumn<QString>("reminder");
        const QString checklist = "CheckListNotCompleted", gasMissing = "MolePercentMissing";
        for (Kind kind : CalibrationProcedure::kinds) {
            const Expected& e = expected(kind);
            const QString gas = e.span ? "2.5" : "";
            QTest::addRow("%s, first box unticked", e.idle) << kind << gas << e.checklist.first() << false << checklist;
            QTest::addRow("%s, last box unticked", e.idle) << kind << gas << e.checklist.last() << false << checklist;
            if (!e.span)
                continue;
            // Without a concentration the span cannot run, however many boxes are ticked: the
            // button says what is missing.
            QTest::addRow("%s, 0 mol %%", e.idle) << kind << "0"
                                                  << "" << false << gasMissing;
            QTest::addRow("%s, 0.0 mol %%", e.idle) << kind << " 0.0"
                                                    << "" << false << gasMissing;
            QTest::addRow("%s, 0 mol %% and a box unticked", e.idle)
                << kind << "0" << e.checklist.last() << false << gasMissing;
            QTest::addRow("%s, no number", e.idle) << kind << "2.5x"
                                                   << "" << true << gasMissing;
            QTest::addRow("%s, empty", e.idle) << kind << ""
                                               << "" << true << gasMissing;
            QTest::addRow("%s, decimal comma", e.idle) << kind << "2,5"
                                                       << "" << true << gasMissing;
            QTest::addRow("%s, infinite", e.idle) << kind << "inf"
                                                  << "" << true << gasMissing;
            QTest::addRow("%s, beyond a register's real", e.idle) << kind << "1e39"
                                                                  << "" << true << gasMissing;
        }
    }
    void refusedWithoutTheChecklist()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, molePercent);
        QFETCH(QString, unticked);
        QFETCH(bool, notANumber);
        QFETCH(QString, reminder);
        QPushButton* button = open(kind);
        QVERIFY(button);
        QCOMPARE(button->objectName(), QString(expected(kind).buttonName));
        QVERIFY(tick(kind, {unticked}));
        if (expected(kind).span)
            QVERIFY(setMolePercent(molePercent));
        QVERIFY(!window->allChecked());

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), shown(reminder));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->styleSheet(), ButtonStyles::grey());
        QCOMPARE(console->take().contains(shown("ErrMolePercent")), notANumber);
        QTest::mouseClick(button, Qt::LeftButton);  // locked: a second press does nothing
        QTRY_VERIFY_WITH_TIMEOUT(looksIdle(button, expected(kind).idle), 30000);
        QCOMPARE(writes(), Writes{});
        QCOMPARE(console->take(), QString());
    }

    // The reminder goes as soon as the list is complete, long before its lock would end: the
    // press the user makes then starts the procedure.
    void reminderEndsWithTheCompleteList_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("missing");  // a box's keyword, or empty for the concentration
        for (Kind kind : CalibrationProcedure::kinds) {
            const Expected& e = expected(kind);
            QTest::addRow("%s, last box", e.idle) << kind << e.checklist.last();
            if (e.span)
                QTest::addRow("%s, concentration", e.idle) << kind << QString();
        }
    }
    void reminderEndsWithTheCompleteList()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, missing);
        const Expected& e = expected(kind);
        QPushButton* button = open(kind, {std::chrono::minutes(5), shortLocks.resultDelay});
        QVERIFY(button);
        QVERIFY(tick(kind, {missing}));
        if (e.span)
            QVERIFY(setMolePercent(missing.isEmpty() ? "0" : "2.5"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->text() != shown(e.idle));

        if (missing.isEmpty()) {
            QLineEdit* gas = fieldCaptioned(shown("SpanMolePercent"));
            gas->setFocus();
            gas->selectAll();
            QTest::keyClicks(gas, "2.5");
        } else {
            QCheckBox* box = boxWithText(shown(missing));
            QVERIFY(clickWhereSeen(nullptr, box));
            QVERIFY(box->isChecked());
        }
        QVERIFY(looksIdle(button, e.idle));
        QCOMPARE(writes(), Writes{});
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(writes(), commandWrites(kind));
        QCOMPARE(button->text(), shown(e.busy));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown(e.done));
    }

    void successWhenTheDeviceReportsDone_data()
    {
        QTest::addColumn<Kind>("kind");
        addKindRows();
    }
    void successWhenTheDeviceReportsDone()
    {
        QFETCH(Kind, kind);
        const Expected& e = expected(kind);
        QPushButton* button = open(kind);
        QVERIFY(button);
        QVERIFY(tick(kind));
        if (e.span)
            QVERIFY(setMolePercent("2.5"));
        QVERIFY(window->allChecked());

        QTest::mouseClick(button, Qt::LeftButton);
        // The command has gone out by now, inside the password window, and the button is busy.
        QCOMPARE(writes(), commandWrites(kind));
        QCOMPARE(button->text(), shown(e.busy));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->styleSheet(), ButtonStyles::grey());
        QTest::mouseClick(button, Qt::LeftButton);  // busy: no second procedure
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown(e.done));
        QCOMPARE(button->styleSheet(), ButtonStyles::action());
        QCOMPARE(writes(), commandWrites(kind));
        QVERIFY2(console->text().contains(shown(e.groupTitle) + ": " + shown(e.done)), qPrintable(console->text()));

        // Pressed again, the procedure runs again with what the user left in the window.
        sim->clearWriteLog();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(writes(), commandWrites(kind));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown(e.done));
        // The device cleared its flag for the new run and set it again: confirmed, nothing to add.
        QVERIFY2(!console->text().contains(shown("WarnCalibrationFlagKept")), qPrintable(console->text()));
    }

    void failureWhenTheDeviceDoesNotConfirm_data()
    {
        QTest::addColumn<Kind>("kind");
        addKindRows();
    }
    void failureWhenTheDeviceDoesNotConfirm()
    {
        QFETCH(Kind, kind);
        const Expected& e = expected(kind);
        QVERIFY(sim->command("calibration fail"));
        QPushButton* button = open(kind);
        QVERIFY(button);
        runToResult(kind, button);
        QCOMPARE(button->text(), shown(e.failed));
        QCOMPARE(button->styleSheet(), ButtonStyles::failure());
        QCOMPARE(writes(), commandWrites(kind));

        // A refused press shows the reminder, then the failure again, still in the failure look.
        sim->clearWriteLog();
        QVERIFY(tick(kind, {e.checklist.first()}));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), shown("CheckListNotCompleted"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown(e.failed));
        QCOMPARE(button->styleSheet(), ButtonStyles::failure());
        QCOMPARE(writes(), Writes{});
    }

    // The flag of an earlier run is still set. Refused by the device (a level password that opens
    // no window), the procedure failed whatever the flag says. Taken by a device that keeps the
    // flag set through the new run, it is done as far as the device tells; the status box adds
    // that the flag was set before and never seen clear, so it cannot confirm this run.
    void earlierRunsFlag_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("refused");
        for (Kind kind : CalibrationProcedure::kinds) {
            QTest::addRow("%s, command refused", expected(kind).idle) << kind << true;
            QTest::addRow("%s, flag kept", expected(kind).idle) << kind << false;
        }
    }
    void earlierRunsFlag()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, refused);
        const Expected& e = expected(kind);
        QPushButton* button = open(kind);
        QVERIFY(button);
        runToResult(kind, button);
        QCOMPARE(button->text(), shown(e.done));  // the flag is set from now on

        if (refused) {
            client->set_Nimbo_password(passwordRegisters("WRONG9"));
        } else {
            const bool co2 = kind == CalibrationProcedure::CO2_zero || kind == CalibrationProcedure::CO2_span;
            const int word = co2 ? (e.span ? 0x4000 : 0x2000) : (e.span ? 0x0004 : 0x0002);
            QVERIFY(sim->command(QString("input %1 %2").arg(co2 ? 47 : 40).arg(word).toStdString()));
            QVERIFY(sim->command("calibration fail"));
        }
        console->take();
        sim->clearWriteLog();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        const char* result = refused ? e.failed : e.done;
        QCOMPARE(button->text(), shown(result));
        QCOMPARE(button->styleSheet(), refused ? ButtonStyles::failure() : ButtonStyles::action());
        const QString printed = console->text();
        QVERIFY2(printed.contains(shown(e.groupTitle) + ": " + shown(result)), qPrintable(printed));
        QCOMPARE(printed.contains(shown(e.groupTitle) + ": " + shown("WarnCalibrationFlagKept")), !refused);
        if (refused) {
            QVERIFY2(printed.contains(shown("ErrWriteRefused").section('%', 0, 0)), qPrintable(printed));
            for (const auto& record : sim->writeLog())
                QVERIFY(record.address == 100 || !record.accepted);
        }
    }

    void languageRefreshDuringAResultReturnsToIdle_data()
    {
        QTest::addColumn<Kind>("kind");
        addKindRows();
    }
    void languageRefreshDuringAResultReturnsToIdle()
    {
        QFETCH(Kind, kind);
        const Expected& e = expected(kind);
        QPushButton* button = open(kind);
        QVERIFY(button);
        runToResult(kind, button);
        QCOMPARE(button->text(), shown(e.done));

        const QString english = shown(e.idle);
        Language::instance().current_language = 2;
        window->update_text();
        QVERIFY(shown(e.idle) != english);
        QVERIFY(looksIdle(button, e.idle));
        QCOMPARE(window->findChild<QGroupBox*>("procedureGroup")->title(), shown(e.groupTitle));
        for (const QString& keyword : e.checklist)
            QVERIFY2(boxWithText(shown(keyword)), qPrintable(keyword));
        if (e.span)
            QCOMPARE(fieldCaptioned(shown("SpanMolePercent"))->text(), QString("2.5"));
        QVERIFY(window->allChecked());  // the ticks and the value stay as the user left them
    }

    // Busy and refused survive a refresh: the button stays locked and shows the lock in the new
    // language; the result that follows is then shown as usual.
    void languageRefreshWhileBusyKeepsTheLock()
    {
        QPushButton* button = open(CalibrationProcedure::CO2_zero);
        QVERIFY(button);
        QVERIFY(tick(CalibrationProcedure::CO2_zero));
        QTest::mouseClick(button, Qt::LeftButton);
        Language::instance().current_language = 2;
        window->update_text();
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), shown("ZeroingCO2Sensor"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown("ZeroedCO2"));
    }

    // Nothing reached the device, so an earlier run's flag must not pass for this one's result.
    void notConnectedIsNeverDone()
    {
        QPushButton* button = open(CalibrationProcedure::CO2_zero);
        QVERIFY(button);
        runToResult(CalibrationProcedure::CO2_zero, button);
        QCOMPARE(button->text(), shown("ZeroedCO2"));
        QVERIFY(client->calibration_flag(Client::CalibrationFlag::CO2Zeroed));

        downloader.reset();
        client->disconnect();
        sim->clearWriteLog();
        console->take();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(console->take().contains(shown("ConnectFirstText")));
        QCOMPARE(button->text(), shown("ZeroingCO2Sensor"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown("ZeroFailed"));
        QCOMPARE(button->styleSheet(), ButtonStyles::failure());
        QCOMPARE(writes(), Writes{});
    }

    // The link goes while the command holds the bus: reported, the cursor comes back, and the
    // earlier run's flag does not pass for this one's result.
    void lostLinkDuringTheCommand()
    {
        QPushButton* button = open(CalibrationProcedure::CH4_span);
        QVERIFY(button);
        runToResult(CalibrationProcedure::CH4_span, button);
        QCOMPARE(button->text(), shown("SpannedCH4"));

        downloader.reset();              // nothing else may notice the lost link first
        QCOMPARE(client->getData(), 0);  // the simulator has taken this connection
        QVERIFY(sim->command("close"));  // returns once it is closed
        console->take();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(console->text().contains(shown("ErrCommandLost").section('%', 0, 0)), qPrintable(console->text()));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(ClientTestAccess::bus_free(*client));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown("SpanFailed"));
        QCOMPARE(button->styleSheet(), ButtonStyles::failure());
    }

    void namedForAssistiveTools_data()
    {
        QTest::addColumn<Kind>("kind");
        addKindRows();
    }
    void namedForAssistiveTools()
    {
        QFETCH(Kind, kind);
        const Expected& e = expected(kind);
        QVERIFY(open(kind));
        QLineEdit* field = window->findChild<QLineEdit*>();
        QCOMPARE(bool(field), e.span);
        if (field) {
            QCOMPARE(field, fieldCaptioned(shown("SpanMolePercent")));
            QCOMPARE(field->accessibleName(), shown("SpanMolePercent"));
            QCOMPARE(field->text(), QString("0"));
        }
        QCOMPARE(window->findChildren<QCheckBox*>().size(), e.checklist.size());
        for (const QString& keyword : e.checklist)
            QVERIFY(window->findChild<QCheckBox*>(keyword + "CheckBox"));
        QVERIFY(window->findChild<QPushButton*>(e.buttonName));
    }
};

QTEST_MAIN(TestCalibrationProcedure)
#include "test_calibration_procedure.moc"
