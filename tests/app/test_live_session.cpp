// The whole tool against the simulator on loopback: the real main window, connection panel,
// polling threads, output page and identity watch, driven through the widgets a technician uses.
#include "COMPortThread.h"
#include "Client.h"
#include "ClientTestAccess.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSessionSupport.h"
#include "LoginPage.h"
#include "LoginSession.h"
#include "Menu.h"
#include "MyQComboBox.h"
#include "NRadioButtons.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "PlaceholderPattern.h"
#include "RadioSetup.h"
#include "SettingsSandbox.h"
#include "SetupFrame.h"
#include "TestSimulator.h"
#include "UserInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {
QString text(const char* keyword) { return Language::instance().translate(keyword); }
SessionDurations testDurations() { return testsupport::liveSessionDurations(); }
}  // namespace

class TestLiveSession : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;
    std::unique_ptr<nimbo::sim::Simulator> sim;

    void login(NimboGUI& window, const QString& levelPassword)
    {
        testsupport::loginThroughPanel(window, sim->tcpPort(), levelPassword);
    }

private slots:
    void initTestCase()
    {
        configDir.redirect();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
    }
    void cleanup()
    {
        sim->command("serial 1234567");
        sim->command("exception 0 off");
        Language::instance().current_language = 1;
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
                                             + window.console()->toPlainText()),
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
        QVERIFY(!window.client.connected());
    }

    // The simulator as it starts is a fully equipped sensor: after a login the configuration form
    // shows what the sensor reports, not the form's own starting values.
    void theDefaultSimulatorFillsTheConfigurationForm()
    {
        NimboGUI window(*qApp, 1, testDurations());
        QSignalSpy settings(window.connectionFrame, &ConnectionFrame::settingsSignal);
        login(window, "LEVEL5");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(1), 10000);
        QCOMPARE(settings.count(), 1);
        QTextEdit* console = window.console();
        QVERIFY2(!console->toPlainText().contains(text("WarnSettingsNotUpdated")), qPrintable(console->toPlainText()));

        SetupFrame* form = window.menu()->setupFrame;
        QComboBox* models = testsupport::named<DropDownLabel>(form, "compositionRangeDropDownLabel")->dropDown;
        QCOMPARE(models->currentText(), text("Mix00"));
        for (const char* offered : {"Mix06", "Mix07", "Mix01", "Mix02", "Mix10"})
            QVERIFY2(models->findText(text(offered)) >= 0, offered);
        QCOMPARE(testsupport::named<DropDownLabel>(form, "refConditionDropDownLabel")->dropDown->currentIndex(),
                 ConfigurationDraft::referenceConditionCodes.indexOf("[15:0]"));
        QVERIFY(testsupport::named<NRadioButtons>(testsupport::named<RadioSetup>(form, "averageSetup"),
                                                  "averageRadioButtons")
                    ->radioButtons[1]
                    ->isChecked());  // Enabled
        QCOMPARE(
            testsupport::named<QLineEdit>(testsupport::named<RadioSetup>(form, "averageSetup"), "averageNumberText")
                ->text(),
            QString("10"));
        QVERIFY(testsupport::named<NRadioButtons>(testsupport::named<RadioSetup>(form, "averageSetupAnalog"),
                                                  "averageRadioButtons")
                    ->radioButtons[0]
                    ->isChecked());  // Disabled
        QCOMPARE(testsupport::named<QLineEdit>(testsupport::named<RadioSetup>(form, "averageSetupAnalog"),
                                               "averageNumberText")
                     ->text(),
                 QString("10"));
        QCOMPARE(testsupport::named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit->text(), QString("18"));
        QCOMPARE(testsupport::named<LineLabel>(form, "averageGranularityLabel")->lineEdit->text(), QString("30"));
        QCOMPARE(testsupport::named<LineLabel>(form, "systemSerialLabel")->lineEdit->text(), QString("1234567"));
        QVERIFY(testsupport::named<LineLabel>(form, "systemSerialLabel")->isVisibleTo(form));
        // The form shows the sensor as it is: nothing to send until the user changes something.
        QVERIFY(!testsupport::named<QPushButton>(form, "applyButton")->isEnabled());
    }

    // However a session ends, the Login page says why once, in the panel's message line (the
    // status line below says that nobody is logged in), and in the language the user switches
    // to next. Only the user's own logout takes the level password away: after a lost link or
    // stale data, logging in again is one click.
    void sessionEndOnTheLoginPage_data()
    {
        QTest::addColumn<QString>("cause");  // "user", or the simulator command that brings the logout
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("levelPasswordKept");
        QTest::newRow("the user") << "user"
                                  << "InfoLogoutUser" << false;
        QTest::newRow("stale data") << "exception 0 on"
                                    << "ErrStaleData" << true;
        QTest::newRow("another device") << "serial 7654321"
                                        << "ErrWrongNimbo" << true;
        QTest::newRow("lost link") << "close"
                                   << "ErrLostTCPPort" << true;
    }
    void sessionEndOnTheLoginPage()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        QFETCH(bool, levelPasswordKept);
        SessionDurations durations = testDurations();
        durations.polling.maxStalePolls = 5;
        NimboGUI window(*qApp, 1, durations);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionFrame& panel = *window.connectionFrame;
        login(window, "LEVEL4");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(1), 10000);

        if (cause == "user")
            QVERIFY(testsupport::clickAsUser(panel.loginButton));
        else
            QVERIFY(sim->command(cause.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.login_OK, 30000);
        QCOMPARE(window.tabs->currentIndex(), 0);
        const auto timesShown = [&window](const QString& said) {
            int count = 0;
            for (QLabel* label : window.loginpage->findChildren<QLabel*>())
                count += label->isVisibleTo(window.loginpage) && label->text() == said ? 1 : 0;
            return count;
        };
        // Said once in the status box too, however often the downloader asked for the logout.
        const QString firstSaid = panel.NimboErrorMessageField->text();
        QTRY_COMPARE_WITH_TIMEOUT(window.console()->toPlainText().count(firstSaid), 1, 10000);
        QStringList numbers;  // the stale-data text's counts, the same in every language
        for (int language : {1, 2, 3}) {
            if (language > 1)  // switched on the panel, as the user does
                QVERIFY(testsupport::pickItem(panel.LanguageDropDownLabel, language - 1));
            QCOMPARE(Language::instance().current_language.load(), language);
            const QString said = panel.NimboErrorMessageField->text();
            const QRegularExpressionMatch worded =
                testsupport::placeholderPattern(text(reason.toLatin1().constData())).match(said);
            QVERIFY2(worded.hasMatch(), qPrintable(said));
            if (language == 1)
                numbers = worded.capturedTexts().mid(1);
            QCOMPARE(worded.capturedTexts().mid(1), numbers);
            QCOMPARE(timesShown(said), 1);
            QCOMPARE(window.loginpage->loginInfoLabel->text(), text("InfoNotLogin"));
        }
        QCOMPARE(window.console()->toPlainText().count(firstSaid), 1);
        QCOMPARE(panel.GUIPasswordBox->lineEdit->text(), testsupport::liveInterfacePassword);
        QCOMPARE(panel.levelPasswordBox->lineEdit->text(), levelPasswordKept ? QString("LEVEL4") : QString());
        if (!levelPasswordKept)
            return;
        // The link back: one click logs in again with both passwords as they were.
        QVERIFY(sim->command("exception 0 off"));
        QVERIFY(sim->command("serial 1234567"));
        QVERIFY(testsupport::clickAsUser(panel.loginButton));
        QTRY_VERIFY_WITH_TIMEOUT(panel.login_OK, 10000);
        QCOMPARE(window.client.authorization_level(), 4);
    }

    // The identity watch's logout is the whole logout: nothing of the first device reaches the next
    // login, whose settings snapshot is the new device's.
    void anotherDeviceBehindTheLinkLogsOut()
    {
        NimboGUI window(*qApp, 1, testDurations());
        Client& client = window.client;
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
        QVERIFY(!client.connected());
        QCOMPARE(window.connectionFrame->loginButton->text(), text("Login"));
        QVERIFY(window.connectionFrame->GUIPasswordBox->isEnabled());
        QVERIFY(!client.get_is_logging());
        QVERIFY(!client.get_validation_running());
        QVERIFY(!ClientTestAccess::settings_refreshed(client));
        QCOMPARE(window.outputNumerical()->findChild<QLabel*>("loginInfoLabel")->text(), text("ErrWrongNimbo"));
        QVERIFY(window.connectionFrame->com_port_thread->watching());

        QSignalSpy settings(window.connectionFrame, &ConnectionFrame::settingsSignal);
        login(window, "LEVEL3");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(2), 10000);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings[0][0].value<SettingsSnapshot>().Nimbo_serial_ID_str, QString("7654321"));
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
