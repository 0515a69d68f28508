// The whole tool against the simulator on loopback: the real main window, connection panel,
// polling threads, output page and identity watch, driven through the widgets a technician uses.
#include "COMPortThread.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "Language.h"
#include "LineLabel.h"
#include "LogFileRows.h"
#include "LoginPage.h"
#include "LoginSession.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "PlaceholderText.h"
#include "TestSimulator.h"
#include "UserInput.h"
#include "Validation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {
const QString interfacePassword = "123456";
QString text(const char* keyword) { return Language::instance().translate(keyword); }

// Every wait shortened; the polls run five times a second, so the device's verdict is in well
// within the password wait.
SessionDurations testDurations()
{
    SessionDurations durations;
    durations.polling.period = std::chrono::milliseconds(200);
    durations.login.connectWait = std::chrono::milliseconds(100);
    durations.login.passwordWait = std::chrono::milliseconds(1000);
    durations.identityStartDelay = std::chrono::milliseconds(200);
    // Twice per snapshot, as in the tool: a flag down for one snapshot is seen.
    durations.identityCheckPeriod = std::chrono::milliseconds(100);
    return durations;
}
}  // namespace

class TestLiveSession : public QObject {
    Q_OBJECT
    QTemporaryDir configDir;
    std::unique_ptr<nimbo::sim::Simulator> sim;

    void login(NimboGUI& window, const QString& levelPassword)
    {
        ConnectionFrame& frame = *window.connectionFrame;
        frame.ipAddressTextBox->lineEdit->setText("127.0.0.1");
        frame.tcpPortTextBox->lineEdit->setText(QString::number(sim->tcpPort()));
        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText(levelPassword);
        frame.loginButton->click();
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
    }
    void cleanup()
    {
        sim->command("serial 1234567");
        sim->command("exception 0 off");
        Client::instance().end_session();
    }

    void tabsFollowTheGrantedLevel_data()
    {
        QTest::addColumn<QString>("levelPassword");
        QTest::addColumn<bool>("inputTab");
        QTest::newRow("level 3") << "LEVEL3" << false;
        QTest::newRow("level 5") << "LEVEL5" << true;
    }
    void tabsFollowTheGrantedLevel()
    {
        QFETCH(QString, levelPassword);
        QFETCH(bool, inputTab);
        NimboGUI window(*qApp, 1, testDurations());
        login(window, levelPassword);
        QTRY_VERIFY2_WITH_TIMEOUT(window.tabs->isTabEnabled(1),
                                  qPrintable(window.connectionFrame->NimboErrorMessageField->text() + " / "
                                             + window.menu()->debugOutput->toPlainText()),
                                  10000);
        QCOMPARE(window.tabs->currentIndex(), 1);
        for (int tab : {2, 4, 5})
            QVERIFY(window.tabs->isTabEnabled(tab));
        QCOMPARE(window.tabs->isTabEnabled(3), inputTab);

        // Live values reach the output page once a second.
        auto* hs = window.outputNumerical()->findChild<QLabel*>("value_Hs");
        QVERIFY(hs);
        QTRY_VERIFY_WITH_TIMEOUT(hs->text().toDouble() > 5.0, 3000);
        auto* serial = window.outputNumerical()->findChild<QLabel*>("paramValue_QuillonNimboSerialNumber");
        QVERIFY(serial);
        QTRY_COMPARE_WITH_TIMEOUT(serial->text(), QString("1234567"), 3000);

        window.connectionFrame->loginButton->click();  // logout
        QTRY_VERIFY(!window.tabs->isTabEnabled(1));
        QVERIFY(!Client::instance().connected);
    }

    // The identity watch's logout is the whole logout: nothing of the first device reaches the next
    // login, whose settings snapshot is the new device's.
    void anotherDeviceBehindTheLinkLogsOut()
    {
        NimboGUI window(*qApp, 1, testDurations());
        Client& client = Client::instance();
        login(window, "LEVEL3");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(2), 10000);
        auto* serial = window.outputNumerical()->findChild<QLabel*>("paramValue_QuillonNimboSerialNumber");
        QTRY_COMPARE_WITH_TIMEOUT(serial->text(), QString("1234567"), 10000);
        client.set_is_logging(true);
        client.set_validation_running(true);

        sim->command("serial 7654321");
        QTRY_COMPARE_WITH_TIMEOUT(window.connectionFrame->NimboErrorMessageField->text(), text("ErrWrongNimbo"), 10000);
        for (int tab = 1; tab < 6; ++tab)
            QVERIFY(!window.tabs->isTabEnabled(tab));
        QVERIFY(!window.connectionFrame->login_OK);
        QVERIFY(!client.connected);
        QCOMPARE(window.connectionFrame->loginButton->text(), text("Login"));
        QVERIFY(window.connectionFrame->GUIPasswordBox->isEnabled());
        QVERIFY(!client.get_is_logging());
        QVERIFY(!client.get_validation_running());
        QVERIFY(!client.settings_refreshed);
        QCOMPARE(window.outputNumerical()->loginInfoLabel->text(), text("ErrWrongNimbo"));
        QVERIFY(window.connectionFrame->com_port_thread->watching());

        QSignalSpy settings(window.connectionFrame, &ConnectionFrame::settingsSignal);
        login(window, "LEVEL3");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(2), 10000);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings[0][0].value<SettingsSnapshot>().Nimbo_serial_ID_str, QString("7654321"));
    }

    // Every logout ends a validation run, with the link still open where it is: the device leaves
    // its validation output inside a password window, the client's logging is given back and the
    // page says the run ended early. The file keeps its rows, and nothing of the run comes back
    // with the next login.
    void logoutEndsTheValidationRun_data()
    {
        QTest::addColumn<QString>("cause");  // "user", or the simulator command that brings the logout
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("linkStays");
        QTest::newRow("the user") << "user"
                                  << "InfoLogoutUser" << true;
        QTest::newRow("stale data") << "exception 0 on"
                                    << "ErrStaleData" << true;
        QTest::newRow("another device") << "serial 7654321"
                                        << "ErrWrongNimbo" << true;
        QTest::newRow("lost link") << "close"
                                   << "ErrLostTCPPort" << false;
    }
    void logoutEndsTheValidationRun()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        QFETCH(bool, linkStays);
        SessionDurations durations = testDurations();
        durations.polling.maxStalePolls = 5;
        durations.validation.duration = 1000;  // 50 s: the run outlasts the test
        durations.validation.recordingThreshold = 5;
        durations.validation.progressPeriod = 50ms;
        NimboGUI window(*qApp, 1, durations);
        window.show();
        Client& client = Client::instance();
        const QString file = configDir.filePath(QString("validation %1.csv").arg(QTest::currentDataTag()));
        QFile::remove(file);
        const QString kept = configDir.filePath("kept.csv");
        login(window, "LEVEL5");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(4), 10000);
        client.set_log_file_name(kept);
        client.set_log_format(false);
        client.set_log_granularity(60);

        Validation* page = window.validation();
        page->setFileChooser([file](QWidget*, const QString&, const QString&) { return file; });
        QSignalSpy runs(page, &Validation::validationSignal);
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->parentWidget()->objectName() == "validationChecklistGroup")
                QVERIFY(testsupport::clickAsUser(box, QPoint(box->height() / 2, box->height() / 2)));
        QVERIFY(page->allChecked());
        QVERIFY(testsupport::clickAsUser(page->findChild<QPushButton*>("startValidationButton")));
        QVERIFY(page->running());
        QVERIFY(!window.tabs->isTabEnabled(1));
        QCOMPARE(sim->holdingRegister(104), uint16_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logDataLines(file).size() >= 2, 30000);

        sim->clearWriteLog();
        if (cause == "user")
            QVERIFY(testsupport::clickAsUser(window.connectionFrame->loginButton));
        else
            QVERIFY(sim->command(cause.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.connectionFrame->login_OK, 30000);
        const QString said = text(reason.toLatin1().constData());
        QCOMPARE(window.connectionFrame->NimboErrorMessageField->text(), said);
        QCOMPARE(window.loginpage->loginInfoLabel->text(), said);

        QVERIFY(!page->running());
        QCOMPARE(runs.last()[0].toBool(), true);  // the Settings tab's lock is released
        const QString early = PlaceholderText::fill(text("ValidationEndedEarly"), {file});
        QCOMPARE(page->findChild<QLabel*>("validationResultLabel")->text(), early);
        QCOMPARE(client.get_log_file_name(), std::optional<QString>(kept));
        QCOMPARE(client.get_log_granularity(), 60);
        QVERIFY(!client.get_log_format());
        QVERIFY(!client.get_validation_running());
        if (linkStays) {
            QCOMPARE(sim->holdingRegister(104), uint16_t(0));
            const auto log = sim->writeLog();
            const auto off = std::find_if(log.begin(), log.end(), [](const auto& record) {
                return record.address == 104 && record.values == std::vector<uint16_t>{0};
            });
            QVERIFY(off != log.end() && off != log.begin() && off + 1 != log.end());
            QVERIFY(off->accepted);
            QCOMPARE((off - 1)->address, 100);
            QCOMPARE((off - 1)->values, std::vector<uint16_t>({0x454c, 0x4556, 0x354c}));  // "LEVEL5"
            QCOMPARE((off + 1)->address, 100);
            QCOMPARE((off + 1)->values, std::vector<uint16_t>(3, 0));
        }
        QTextEdit* console = window.menu()->debugOutput;
        QTRY_VERIFY(console->toPlainText().contains(said));
        QTRY_VERIFY(console->toPlainText().contains(early));
        const QStringList recorded = testsupport::logDataLines(file);
        QVERIFY(!recorded.isEmpty());
        for (const QString& row : recorded)
            QVERIFY2(row.split(',').size() == 20, qPrintable(row));  // the validation value set

        if (cause == "exception 0 on")
            QVERIFY(sim->command("exception 0 off"));
        login(window, "LEVEL5");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(1), 10000);
        const long long polled = sim->requestsReceived();
        QTRY_VERIFY_WITH_TIMEOUT(sim->requestsReceived() >= polled + 40, 30000);  // ten polls or more
        QVERIFY(!page->running());
        QCOMPARE(testsupport::logDataLines(file), recorded);
        const QString finished = PlaceholderText::fill(text("ValidationFinished"), {file});
        QVERIFY(!console->toPlainText().contains(finished));
        QCOMPARE(page->findChild<QLabel*>("validationResultLabel")->text(), early);
        QVERIFY(!client.get_validation_running());
        client.set_log_file_name(std::nullopt);
        client.set_log_format(true);
        client.set_log_granularity(1);
    }

    // Closing the window while the device judges the passwords leaves none of them behind.
    void windowClosedDuringThePasswordCheck()
    {
        sim->clearWriteLog();
        {
            NimboGUI window(*qApp, 1, testDurations());
            QSignalSpy checking(&window.connectionFrame->session(), &LoginSession::checkingStarted);
            login(window, "LEVEL3");
            QTRY_COMPARE_WITH_TIMEOUT(checking.count(), 1, 10000);
            QVERIFY(sim->holdingRegister(109) != 0);
            window.close();
        }
        for (int address = 106; address <= 111; ++address)
            QCOMPARE(sim->holdingRegister(address), uint16_t(0));
        const auto log = sim->writeLog();
        QVERIFY(!log.empty());
        QCOMPARE(log.back().address, 106);
        QCOMPARE(log.back().values, std::vector<uint16_t>(6, 0));
    }
};

QTEST_MAIN(TestLiveSession)
#include "test_live_session.moc"
