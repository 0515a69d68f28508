// The connection and login panel against the in-process simulator over loopback TCP and a
// pseudo-terminal, with the downloader thread polling as in the tool.
#include "COMPortThread.h"
#include "Client.h"
#include "ClientTestAccess.h"
#include "ConnectionFrame.h"
#include "ConsoleCapture.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "Language.h"
#include "LineLabel.h"
#include "LoginSession.h"
#include "ModbusAddressThread.h"
#include "PanelTestSession.h"
#include "PlaceholderText.h"
#include "TestSimulator.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Passwords nothing else in the output could contain by chance.
const QString interfacePassword = "Ifq7Zw";
const QStringList levelPasswords = {"Lv0kqJ", "Lv1kqJ", "Lv2kqJ", "Lv3kqJ", "Lv4kqJ", "Lv5kqJ"};
constexpr int loginTimeoutMs = 60000;  // a full login is about 3 s; sanitizer builds are slower
// The polls run ten times a second here, so the device's verdict is in well within the shortened
// password wait.
const PollingTiming fastPolling{std::chrono::milliseconds(100), 20};
const LoginSession::Durations testWaits{std::chrono::milliseconds(100), std::chrono::milliseconds(700)};
// Each probe of an address without a device costs one reply time-out.
constexpr std::chrono::milliseconds searchTimeout(100);

QString text(const char* keyword, const QStringList& values = {})
{
    return PlaceholderText::fill(Language::instance().translate(QString::fromLatin1(keyword)), values);
}

nimbo::sim::SimulatorOptions simulatorOptions()
{
    nimbo::sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.interfacePassword = interfacePassword.toStdString();
    options.levelPasswords.clear();
    for (const QString& password : levelPasswords)
        options.levelPasswords.push_back(password.toStdString());
    return options;
}

}  // namespace

class TestConnectionFrame : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);  // before the client, which translates at creation
    Client client;
    std::unique_ptr<testsupport::PanelTestSession> session;
    std::unique_ptr<nimbo::sim::Simulator> simulator;

    bool startSimulator(nimbo::sim::SimulatorOptions options = simulatorOptions())
    {
        std::string error;
        simulator = startTestSimulator(options, SimulatorPort::PanelRange, &error);
        if (!simulator)
            qWarning("simulator: %s", error.c_str());
        return simulator != nullptr;
    }

    // A panel for TCP to the simulator with the given passwords in its boxes.
    std::unique_ptr<ConnectionFrame> tcpFrame(const QString& gui, const QString& level)
    {
        Language::instance().current_connection_type = 2;
        auto frame = std::make_unique<ConnectionFrame>(client, nullptr, testWaits);
        frame->ipAddressTextBox->lineEdit->setText("127.0.0.1");
        frame->tcpPortTextBox->lineEdit->setText(QString::number(simulator->tcpPort()));
        frame->GUIPasswordBox->lineEdit->setText(gui);
        frame->levelPasswordBox->lineEdit->setText(level);
        frame->show();
        return frame;
    }

    // The password registers were written, and the last write to them put six zeros there.
    void verifyPasswordsCleared()
    {
        const auto log = simulator->writeLog();
        int lastPasswordWrite = -1;
        for (int i = 0; i < int(log.size()); ++i)
            if (log[size_t(i)].address >= 106 && log[size_t(i)].address <= 111)
                lastPasswordWrite = i;
        QVERIFY2(lastPasswordWrite >= 0, "no password written");
        QCOMPARE(log[size_t(lastPasswordWrite)].address, 106);
        QCOMPARE(log[size_t(lastPasswordWrite)].values, std::vector<uint16_t>(6, 0));
        for (int address = 106; address <= 111; ++address)
            QCOMPARE(simulator->holdingRegister(address), uint16_t(0));
    }

    bool passwordsTouched() const
    {
        for (const auto& record : simulator->writeLog())
            if (record.address >= 100 && record.address <= 111)
                return true;
        return false;
    }

private slots:
    void initTestCase() { QVERIFY(language.loaded()); }

    void init()
    {
        Language::instance().current_language = 1;
        session = std::make_unique<testsupport::PanelTestSession>(client, searchTimeout, fastPolling);
    }
    void cleanup()
    {
        session.reset();
        simulator.reset();
    }

    // Remembered passwords fill empty boxes only: what the user typed, even typed and erased again,
    // and a login keep what the panel has.
    void rememberedPasswordsFillEmptyBoxesOnly_data()
    {
        QTest::addColumn<QString>("typedGui");
        QTest::addColumn<QString>("typedLevel");
        QTest::addColumn<bool>("erased");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("filled");
        QTest::newRow("empty boxes") << ""
                                     << "" << false << false << true;
        QTest::newRow("interface password typed") << "abc123"
                                                  << "" << false << false << false;
        QTest::newRow("level password typed") << ""
                                              << "LEVEL3" << false << false << false;
        QTest::newRow("typed and erased again") << ""
                                                << "L" << true << false << false;
        QTest::newRow("logged in") << ""
                                   << "" << false << true << false;
    }
    void rememberedPasswordsFillEmptyBoxesOnly()
    {
        QFETCH(QString, typedGui);
        QFETCH(QString, typedLevel);
        QFETCH(bool, erased);
        QFETCH(bool, loggedIn);
        QFETCH(bool, filled);
        ConnectionFrame frame(client, nullptr, testWaits);
        QLineEdit* guiBox = frame.GUIPasswordBox->lineEdit;
        QLineEdit* levelBox = frame.levelPasswordBox->lineEdit;
        QTest::keyClicks(guiBox, typedGui);
        QTest::keyClicks(levelBox, typedLevel);
        if (erased)
            QTest::keyClick(levelBox, Qt::Key_Backspace);
        frame.login_OK = loggedIn;
        QCOMPARE(frame.offerRememberedPasswords(" stored1 ", "LEVEL0 "), filled);
        QCOMPARE(guiBox->text(), filled ? QString("stored1") : typedGui);
        QCOMPARE(levelBox->text(), filled ? QString("LEVEL0") : erased ? QString() : typedLevel);
        frame.login_OK = false;
    }

    void convertPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<int>>("registers");
        QTest::newRow("first character low") << "ab" << QList<int>{0x6261, 0, 0};
        QTest::newRow("six characters") << "LEVEL5" << QList<int>{0x454c, 0x4556, 0x354c};
        QTest::newRow("blanks trimmed") << "  LEVEL5 " << QList<int>{0x454c, 0x4556, 0x354c};
        // "ä" takes two bytes: six characters, cut to the first six bytes.
        QTest::newRow("non-ASCII cut to six bytes") << "äääbbb" << QList<int>{0xa4c3, 0xa4c3, 0xa4c3};
    }
    void convertPassword()
    {
        QFETCH(QString, password);
        QFETCH(QList<int>, registers);
        const auto converted = LoginSession::convert_password(password);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(int(converted[size_t(i)]), registers[i]);
    }

    void levelTable_data()
    {
        QTest::addColumn<int>("result");  // -1: never decoded
        QTest::addColumn<int>("level");
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("103") << 103 << 3;
        QTest::newRow("105") << 105 << 5;
        QTest::newRow("111") << 111 << 111;
        QTest::newRow("222") << 222 << 222;
        QTest::newRow("42") << 42 << 333;
        QTest::newRow("106") << 106 << 333;
        QTest::newRow("never read") << -1 << 333;
    }
    void levelTable()
    {
        QFETCH(int, result);
        QFETCH(int, level);
        QCOMPARE(LoginSession::levelForResult(result < 0 ? std::nullopt : std::optional<int>(result)), level);
    }

    void loginAtLevelThreeOverTcpAndLogout()
    {
        QVERIFY(startSimulator());
        auto frame = tcpFrame(interfacePassword, levelPasswords[3]);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy check(frame.get(), &ConnectionFrame::startCheckSignal);
        QSignalSpy info(frame.get(), &ConnectionFrame::loginInfoSignal);
        QSignalSpy settings(frame.get(), &ConnectionFrame::settingsSignal);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame->loginButton->click();
            QVERIFY(!frame->loginButton->isEnabled());  // connecting
            QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
            console = capture.text();
        }
        QCOMPARE(tabs[0], (QList<QVariant>{3, true}));
        QCOMPARE(check.count(), 1);
        QCOMPARE(check[0][0].toBool(), true);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings[0][0].value<SettingsSnapshot>().Nimbo_serial_ID_str, QString("1234567"));
        QCOMPARE(info.count(), 1);
        QCOMPARE(info[0][0].toString(), text("InfoLogin", {"1234567", "3"}));
        QCOMPARE(frame->Nimbo_serial_number, QString("1234567"));
        QVERIFY(frame->login_OK);
        QCOMPARE(frame->loginButton->text(), text("Logout"));
        QVERIFY(frame->NimboErrorMessageField->text().isEmpty());
        QVERIFY(!frame->GUIPasswordBox->isEnabled());
        QVERIFY(!frame->ConnectionTypeDropDownLabel->isEnabled());
        QVERIFY(!frame->com_port_thread->watching());
        // The level password stays with the client for the protected writes.
        QCOMPARE(client.get_Nimbo_password(), LoginSession::convert_password(levelPasswords[3]));
        verifyPasswordsCleared();
        // Passwords never reach the console, in any form the panel had them in.
        QVERIFY(console.contains(text("InfoLevel3")));
        for (const QString& secret : {interfacePassword, levelPasswords[3]})
            QVERIFY2(!console.contains(secret), qPrintable(console));

        frame->loginButton->click();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs[1], (QList<QVariant>{3, false}));
        QCOMPARE(check.last()[0].toBool(), false);
        // The user's own logout says so, as every other logout says why.
        QCOMPARE(info.last()[0].toString(), text("InfoLogoutUser"));
        QCOMPARE(frame->NimboErrorMessageField->text(), text("InfoLogoutUser"));
        QVERIFY(!client.connected());
        QVERIFY(!ClientTestAccess::settings_refreshed(client));
        QVERIFY(!frame->login_OK);
        QCOMPARE(frame->loginButton->text(), text("Login"));
        QVERIFY(frame->GUIPasswordBox->isEnabled());
        QVERIFY(frame->com_port_thread->watching());
    }

    // Password result 100 is a login at level 0, not a refusal: the values may be viewed, and the
    // passwords of such a login are remembered for the login form.
    void loginAtLevelZero()
    {
        QVERIFY(startSimulator());
        client.set_raw_passwords(" ", " ");
        auto frame = tcpFrame(interfacePassword, levelPasswords[0]);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame->loginButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
            console = capture.text();
        }
        QCOMPARE(client.get_Nimbo_password_result(), std::optional<int>(100));
        QCOMPARE(tabs[0], (QList<QVariant>{0, true}));
        QCOMPARE(client.authorization_level(), 0);
        QVERIFY(frame->login_OK);
        QVERIFY2(console.contains(text("InfoLevel0")), qPrintable(console));
        QCOMPARE(client.get_raw_passwords().gui, interfacePassword);
        QCOMPARE(client.get_raw_passwords().level0, levelPasswords[0]);
        verifyPasswordsCleared();
        frame->logout();
    }

    // A key on the focused Logout button (where the focus stays after a login) logs out, and says
    // so: in the panel, in the login line and in the console.
    void keyOnTheFocusedLogoutButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keyOnTheFocusedLogoutButton()
    {
        QFETCH(int, key);
        QVERIFY(startSimulator());
        auto frame = tcpFrame(interfacePassword, levelPasswords[3]);
        QSignalSpy info(frame.get(), &ConnectionFrame::loginInfoSignal);
        QTest::mouseClick(frame->loginButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(frame->login_OK, loginTimeoutMs);
        QCOMPARE(frame->loginButton->text(), text("Logout"));

        testsupport::ConsoleCapture capture;
        frame->activateWindow();
        frame->loginButton->setFocus();
        QTRY_VERIFY(frame->loginButton->hasFocus());
        QTest::keyClick(frame->loginButton, Qt::Key(key));
        QTRY_VERIFY(!frame->login_OK);
        QVERIFY(!client.connected());
        QCOMPARE(frame->NimboErrorMessageField->text(), text("InfoLogoutUser"));
        QCOMPARE(info.last()[0].toString(), text("InfoLogoutUser"));
        QVERIFY2(capture.text().contains(text("InfoLogoutUser")), qPrintable(capture.text()));
        QCOMPARE(frame->loginButton->text(), text("Login"));
    }

    void refusedLogin_data()
    {
        QTest::addColumn<QString>("gui");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("grantedLevel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        QTest::newRow("wrong level password")
            << interfacePassword << "Lv9kqJ" << 111 << text("ErrLevelPassNoID") << true;
        QTest::newRow("wrong interface password")
            << "Zz9Zz9" << levelPasswords[3] << 222 << text("ErrPassNoID") << true;
        QTest::newRow("five-character interface password")
            << "Ifq7Z" << levelPasswords[3] << 111 << text("ErrPass", {"0"}) << false;
        QTest::newRow("blanks only") << "      " << levelPasswords[3] << 111 << text("ErrPass", {"0"}) << false;
        QTest::newRow("seven-character level password")
            << interfacePassword << "Lv3kqJx" << 111 << text("ErrLevelPass", {"0"}) << false;
    }
    void refusedLogin()
    {
        QFETCH(QString, gui);
        QFETCH(QString, level);
        QFETCH(int, grantedLevel);
        QFETCH(QString, message);
        QFETCH(bool, written);
        QVERIFY(startSimulator());
        auto frame = tcpFrame(gui, level);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy check(frame.get(), &ConnectionFrame::startCheckSignal);
        QSignalSpy settings(frame.get(), &ConnectionFrame::settingsSignal);
        frame->loginButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(tabs[0], (QList<QVariant>{grantedLevel, false}));
        QCOMPARE(check[0][0].toBool(), false);
        QCOMPARE(settings.count(), 0);
        QCOMPARE(frame->NimboErrorMessageField->text(), message);
        QCOMPARE(frame->loginButton->text(), text("Login"));
        QVERIFY(frame->loginButton->isEnabled());
        QVERIFY(frame->GUIPasswordBox->isEnabled());
        // A refused attempt leaves the connection open for the next one.
        QVERIFY(client.connected());
        if (written)
            verifyPasswordsCleared();
        else
            QVERIFY(!passwordsTouched());
    }

    void searchFindsTheDeviceAtAnotherAddress()
    {
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        options.unit = 5;
        QVERIFY(startSimulator(options));
        auto frame = tcpFrame(interfacePassword, levelPasswords[5]);
        QCOMPARE(frame->unitTextBox->lineEdit->text(), QString("18"));
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame->loginButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(frame->loginButton->text(), text("InfoLoginProcess"), loginTimeoutMs);
            QVERIFY(frame->loginButton->isEnabled());  // it cancels
            QVERIFY(!frame->PortsDropDownLabel->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
            console = capture.text();
        }
        QCOMPARE(tabs[0], (QList<QVariant>{5, true}));
        QCOMPARE(frame->unitTextBox->lineEdit->text(), QString("5"));
        QCOMPARE(client.unit(), 5);
        // From 1 on: no device answers the broadcast address 0.
        QVERIFY(!console.contains(text("WarnModbus", {"18", "0"})));
        for (int address = 1; address <= 5; ++address)
            QVERIFY2(console.contains(text("WarnModbus", {"18", QString::number(address)})), qPrintable(console));
        QVERIFY(!console.contains(text("WarnModbus", {"18", "6"})));
        QVERIFY(console.contains(text("InfoModbus", {"5"})));
        verifyPasswordsCleared();
    }

    void cancelDuringSearchLogsOutAndIgnoresTheLateReport()
    {
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        // The probe is still in flight when the button is pressed; its answer comes late.
        options.startCommands = {"latency 450"};
        QVERIFY(startSimulator(options));
        client.set_response_timeout(std::chrono::milliseconds(2000));  // late, but answered
        session->stopPolling();  // the probe, not a poll, is to hold the bus when the button is pressed
        auto frame = tcpFrame(interfacePassword, levelPasswords[5]);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy check(frame.get(), &ConnectionFrame::startCheckSignal);
        frame->loginButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(frame->loginButton->text(), text("InfoLoginProcess"), loginTimeoutMs);
        QPointer<ModbusAddressThread> search = frame->session().addressSearch();
        QVERIFY(search);
        // Cancelled only once the probe has reached the device.
        QTRY_VERIFY_WITH_TIMEOUT(simulator->requestsReceived() >= 1, loginTimeoutMs);
        // Received on this thread, as the panel receives it (a spy would record on the search's thread).
        QList<int> report;
        connect(search.data(), &ModbusAddressThread::modbus_address_signal, this,
                [&report](int address) { report.append(address); });
        frame->loginButton->click();
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs[0][1].toBool(), false);
        QCOMPARE(check.last()[0].toBool(), false);
        QVERIFY(!client.connected());
        QCOMPARE(frame->loginButton->text(), text("Login"));
        QVERIFY(frame->PortsDropDownLabel->isEnabled());

        // The search answers after all, with the address it found on the closed connection.
        QTRY_COMPARE_WITH_TIMEOUT(report.count(), 1, loginTimeoutMs);
        QCOMPARE(report[0], 18);
        QCoreApplication::processEvents();  // the session's handler had the same report
        QCOMPARE(tabs.count(), 1);
        QVERIFY(!frame->login_OK);
        QVERIFY(!passwordsTouched());
        // The late report leaves the cancel's message alone.
        QCOMPARE(frame->NimboErrorMessageField->text(), text("InfoLoginCancelled"));
        QTRY_VERIFY(search.isNull());  // the thread ended and was disposed of
    }

    void rtuLoginThroughTypedPseudoTerminal()
    {
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        options.rtuPty = true;
        QVERIFY(startSimulator(options));
        Language::instance().current_connection_type = 1;
        ConnectionFrame frame(client, nullptr, testWaits);
        QVERIFY(!frame.PortsDropDownLabel->isHidden());
        QVERIFY(frame.ipAddressTextBox->isHidden());
        frame.PortsDropDownLabel->dropDown->setEditText(QString::fromStdString(simulator->ptyPath()));
        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText(levelPasswords[4]);
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        frame.loginButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(tabs[0], (QList<QVariant>{4, true}));
        QCOMPARE(client.get_port(), QString::fromStdString(simulator->ptyPath()));
        verifyPasswordsCleared();
        frame.logout();
    }

    // A device far from the address in the box is found by a search that runs to it: the polls
    // leave the bus to the probes, and no stale poll counts during the attempt.
    void searchFindsAddressForty_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("pseudo-terminal") << false;
    }
    void searchFindsAddressForty()
    {
        QFETCH(bool, tcp);
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        options.unit = 40;
        options.rtuPty = !tcp;
        QVERIFY(startSimulator(options));
        std::unique_ptr<ConnectionFrame> frame;
        if (tcp) {
            frame = tcpFrame(interfacePassword, levelPasswords[5]);
        } else {
            Language::instance().current_connection_type = 1;
            frame = std::make_unique<ConnectionFrame>(client, nullptr, testWaits);
            frame->PortsDropDownLabel->dropDown->setEditText(QString::fromStdString(simulator->ptyPath()));
            frame->GUIPasswordBox->lineEdit->setText(interfacePassword);
            frame->levelPasswordBox->lineEdit->setText(levelPasswords[5]);
        }
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy progress(&frame->session(), &LoginSession::searchProgress);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame->loginButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
            console = capture.text();
        }
        QCOMPARE(tabs[0], (QList<QVariant>{5, true}));
        QCOMPARE(client.unit(), 40);
        QCOMPARE(frame->unitTextBox->lineEdit->text(), QString("40"));
        QVERIFY2(console.contains(text("InfoModbus", {"40"})), qPrintable(console));
        // The progress moved through every address up to the device's.
        QCOMPARE(progress.count(), 40);
        QCOMPARE(progress.last()[0].toString(), text("WarnModbus", {"18", "40"}));
        QVERIFY2(!console.contains(text("WarnStaleData")), qPrintable(console));
        QVERIFY2(!console.contains(text("WarnNoCompleteData")), qPrintable(console));
        QCOMPARE(client.stale_counter(), 0);
        verifyPasswordsCleared();
        frame->logout();
    }

    void fullSearchWithoutAnswer()
    {
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        options.startCommands = {"silent on"};
        QVERIFY(startSimulator(options));
        client.set_response_timeout(std::chrono::milliseconds(20));
        auto frame = tcpFrame(interfacePassword, levelPasswords[5]);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame->loginButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
            console = capture.text();
        }
        QCOMPARE(tabs[0][1].toBool(), false);
        QCOMPARE(frame->NimboErrorMessageField->text(), text("ErrTCPFail"));
        // Over TCP every address a device can have, 1-247, and the unit 255 of a device reached directly.
        QVERIFY(console.contains(text("WarnModbus", {"18", "247"})));
        QVERIFY(!console.contains(text("WarnModbus", {"18", "248"})));
        QVERIFY(console.contains(text("WarnModbus", {"18", "255"})));
        QVERIFY(!passwordsTouched());
        QVERIFY(frame->ConnectionTypeDropDownLabel->isEnabled());
    }

    void unusableAddressRefused_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        // A serial device answers at 1-247 only: 0 is the broadcast, 248-255 are reserved.
        QTest::newRow("serial 0") << false << "0" << text("ErrModbusAddress");
        QTest::newRow("serial 250") << false << "250" << text("ErrModbusAddress");
        QTest::newRow("serial 256") << false << "256" << text("ErrModbusAddress");
        QTest::newRow("TCP 250") << true << "250" << text("ErrModbusAddressLink", {"250"});
    }
    void unusableAddressRefused()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QVERIFY(startSimulator());
        std::unique_ptr<ConnectionFrame> frame;
        if (tcp) {
            client.set_unit(address.toInt());
            frame = tcpFrame(interfacePassword, levelPasswords[5]);
        } else {
            Language::instance().current_connection_type = 1;
            frame = std::make_unique<ConnectionFrame>(client, nullptr, testWaits);
            frame->PortsDropDownLabel->dropDown->setEditText("/dev/nimbo-no-such-port");
            frame->unitTextBox->lineEdit->setText(address);
        }
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        frame->loginButton->click();
        QCOMPARE(tabs.count(), 1);  // decided at once, nothing opened
        QCOMPARE(tabs[0][1].toBool(), false);
        QCOMPARE(frame->NimboErrorMessageField->text(), message);
        QVERIFY(!client.connected());
        QVERIFY(frame->ConnectionTypeDropDownLabel->isEnabled());
    }

    // Every way an attempt can end while the passwords stand in the device clears them.
    void attemptEndedDuringCheck_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("cancelled with the button") << false;
        QTest::newRow("window closed") << true;
    }
    void attemptEndedDuringCheck()
    {
        QFETCH(bool, destroyed);
        QVERIFY(startSimulator());
        auto frame = tcpFrame(interfacePassword, levelPasswords[3]);
        QSignalSpy checking(&frame->session(), &LoginSession::checkingStarted);
        frame->loginButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(checking.count(), 1, loginTimeoutMs);
        QVERIFY(simulator->holdingRegister(109) != 0);
        // The button reads "click to cancel", and it does.
        QCOMPARE(frame->loginButton->text(), text("InfoLoginProcess"));
        QVERIFY(frame->loginButton->isEnabled());
        if (destroyed) {
            frame.reset();
        } else {
            QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
            frame->loginButton->click();
            QCOMPARE(tabs.count(), 1);
            QCOMPARE(tabs[0][1].toBool(), false);
            QVERIFY(!client.connected());
        }
        verifyPasswordsCleared();
    }

    // Nothing typed changes under a running attempt: not the connection type, not the passwords.
    void inputsLockedDuringAttempt()
    {
        QVERIFY(startSimulator());
        auto frame = tcpFrame(interfacePassword, levelPasswords[3]);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy checking(&frame->session(), &LoginSession::checkingStarted);
        frame->loginButton->click();
        for (int phase = 0; phase < 2; ++phase) {  // connecting, then checking the passwords
            QVERIFY(!frame->ConnectionTypeDropDownLabel->isEnabled());
            QVERIFY(!frame->LanguageDropDownLabel->isEnabled());
            QVERIFY(!frame->GUIPasswordBox->isEnabled());
            QVERIFY(!frame->levelPasswordBox->isEnabled());
            frame->GUIPasswordBox->lineEdit->clear();
            frame->OnPasswordReturnPressed();
            QVERIFY(frame->GUIPasswordBox->lineEdit->text().isEmpty());  // nothing copied
            QTRY_COMPARE_WITH_TIMEOUT(checking.count(), 1, loginTimeoutMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(tabs[0], (QList<QVariant>{3, true}));  // the passwords of the start counted
        frame->logout();
    }

    // A count left by a stale-data logout must not log the next TCP login out at its first gap.
    void newConnectionStartsWithoutStalePolls()
    {
        QVERIFY(startSimulator());
        ClientTestAccess::set_stale_counter(client, 21);
        client.connect_tcp("127.0.0.1", QString::number(simulator->tcpPort()));
        QVERIFY(client.connected());
        QCOMPARE(client.stale_counter(), 0);
        ClientTestAccess::set_stale_counter(client, 21);
        client.connect(18, "/dev/nimbo-no-such-port");
        QCOMPARE(client.stale_counter(), 0);
    }

    void serialInputErrors_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port chosen") << "----"
                                        << "18" << text("ErrComPort");
        QTest::newRow("empty port") << ""
                                    << "18" << text("ErrComPort");
        QTest::newRow("empty address") << "/dev/nimbo-no-such-port"
                                       << "" << text("ErrModbusAddressInt");
        QTest::newRow("address above 255") << "/dev/nimbo-no-such-port"
                                           << "256" << text("ErrModbusAddress");
        QTest::newRow("negative address") << "/dev/nimbo-no-such-port"
                                          << "-1" << text("ErrModbusAddress");
    }
    void serialInputErrors()
    {
        QFETCH(QString, port);
        QFETCH(QString, address);
        QFETCH(QString, message);
        Language::instance().current_connection_type = 1;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.PortsDropDownLabel->dropDown->setEditText(port);
        frame.unitTextBox->lineEdit->setText(address);
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        QString console;
        {
            testsupport::ConsoleCapture capture;
            frame.loginButton->click();
            console = capture.text();
        }
        QCOMPARE(tabs.count(), 1);  // decided at once, no wait
        QCOMPARE(frame.NimboErrorMessageField->text(), message);
        QCOMPARE(console.contains(text("ErrInvalidConnectionInfoText")), message == text("ErrComPort"));
        QVERIFY(!client.connected());
    }

    void listedPortThatCannotBeOpened()
    {
        Language::instance().current_connection_type = 1;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.update_COM_ports({{"nimbo-missing-b", "second"}, {"nimbo-missing-a", "first adapter"}});
        QComboBox* ports = frame.PortsDropDownLabel->dropDown;
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->itemText(0), QString("----"));
        QCOMPARE(ports->itemText(2), QString("nimbo-missing-a : first adapter"));
        QCOMPARE(ports->currentIndex(), 0);
        ports->setCurrentIndex(2);
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        frame.loginButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(client.get_port(), QString("nimbo-missing-a"));  // the name, not the entry text
        QCOMPARE(frame.NimboErrorMessageField->text(), text("ErrModbusFail"));
        // A new listing empties the choice.
        frame.update_COM_ports({{"nimbo-missing-a", "first adapter"}});
        QCOMPARE(ports->count(), 2);
        QCOMPARE(ports->currentText(), QString("----"));
    }

    void portPulledDuringSearch()
    {
        nimbo::sim::SimulatorOptions options = simulatorOptions();
        options.rtuPty = true;
        options.startCommands = {"silent on"};  // every probe times out: the search goes on
        QVERIFY(startSimulator(options));
        Language::instance().current_connection_type = 1;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.PortsDropDownLabel->dropDown->setEditText(QString::fromStdString(simulator->ptyPath()));
        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText(levelPasswords[4]);
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        frame.loginButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(frame.NimboErrorMessageField->text().startsWith(text("WarnModbus", {"18", "1"})),
                                 loginTimeoutMs);
        simulator.reset();  // the far end of the line disappears, as with an adapter pulled out
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(tabs[0][1].toBool(), false);
        // Not every address was asked: the message says the line was lost instead.
        QCOMPARE(frame.NimboErrorMessageField->text(), text("ErrLostCOMPort"));
        QVERIFY(!client.connected());  // the next attempt opens the port afresh
        QCOMPARE(frame.loginButton->text(), text("Login"));
    }

    void portWatchReportsFromItsThread()
    {
        Language::instance().current_connection_type = 1;
        // Listed before the watch starts: two listings at once race inside the system's device library.
        const bool systemPorts = !COMPortThread::listPorts().isEmpty();
        ConnectionFrame frame(client, nullptr, testWaits);
        // The watch's first listing of this system's ports is in first, so it cannot come after.
        if (systemPorts)
            QTRY_VERIFY(!frame.comports.isEmpty());
        const ComPortList plugged = {{"ttyNIMBO7", "USB adapter"}};
        // The watch's report crosses from its own thread.
        std::unique_ptr<QThread> reporter(
            QThread::create([&frame, plugged] { frame.com_port_thread->report(plugged); }));
        reporter->start();
        reporter->wait();
        QTRY_COMPARE(frame.comports, plugged);
        QCOMPARE(frame.PortsDropDownLabel->dropDown->count(), 2);
        QCOMPARE(frame.PortsDropDownLabel->dropDown->itemText(1), QString("ttyNIMBO7 : USB adapter"));
    }

    // The watch goes right after its thread reported and stopped, as at every login and close:
    // the lists its thread made are freed only after that thread is seen to have ended (the
    // race detector checks this in its build).
    void portWatchGoesRightAfterItsReport()
    {
        for (int round = 0; round < 20; ++round) {
            COMPortThread::Options options;
            const ComPortList plugged = {{QString("ttyNIMBO%1").arg(round), "USB adapter"}};
            options.list = [plugged] { return plugged; };
            options.deviceEvents = false;
            options.deviceFolder.clear();
            auto watch = std::make_unique<COMPortThread>(nullptr, options);
            // Received on this thread, as the panel receives them (a spy would count on the watch's).
            QObject receiver;
            int reports = 0;
            connect(watch.get(), &COMPortThread::COM_signal, &receiver, [&reports] { ++reports; });
            watch->startWatch();
            QTRY_COMPARE(reports, 1);
            QCOMPARE(watch->reportedPorts(), plugged);
            watch->stop();
            QVERIFY(!watch->isRunning());
            watch.reset();
        }
    }

    void tcpPortBounds_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("0") << "0";
        QTest::newRow("8000") << "8000";
        QTest::newRow("not a number") << "";
    }
    void tcpPortBounds()
    {
        QFETCH(QString, port);
        QVERIFY(startSimulator());
        auto frame = tcpFrame(interfacePassword, levelPasswords[3]);
        frame->tcpPortTextBox->lineEdit->setText(port);
        QSignalSpy tabs(frame.get(), &ConnectionFrame::loginInfoSignalTabs);
        frame->loginButton->click();
        QCOMPARE(tabs.count(), 1);
        QVERIFY(frame->NimboErrorMessageField->text().isEmpty());
        QVERIFY(!client.connected());
    }

    void logoutShowsTheMessage()
    {
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.com_port_thread->stop();
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy check(&frame, &ConnectionFrame::startCheckSignal);
        QSignalSpy info(&frame, &ConnectionFrame::loginInfoSignal);
        client.set_is_logging(true);
        client.set_validation_running(true);
        frame.logout(text("ErrLostTCPPort"));
        QCOMPARE(frame.NimboErrorMessageField->text(), text("ErrLostTCPPort"));
        QCOMPARE(info[0][0].toString(), text("ErrLostTCPPort"));
        QCOMPARE(tabs[0][1].toBool(), false);
        QCOMPARE(check[0][0].toBool(), false);
        QVERIFY(!frame.login_OK);
        QVERIFY(!client.get_is_logging());
        QVERIFY(!client.get_validation_running());
        QVERIFY(frame.com_port_thread->watching());
    }

    void returnInAPasswordBox_data()
    {
        QTest::addColumn<QString>("gui");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("starts");
        QTest::newRow("level only") << ""
                                    << "Lv3kqJ" << true;
        QTest::newRow("interface only") << "Ifq7Zw"
                                        << "" << true;
        QTest::newRow("both empty") << ""
                                    << "" << false;
    }
    void returnInAPasswordBox()
    {
        QFETCH(QString, gui);
        QFETCH(QString, level);
        QFETCH(bool, starts);
        Language::instance().current_connection_type = 2;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.tcpPortTextBox->lineEdit->setText("8000");  // decided at once, without a connection
        frame.GUIPasswordBox->lineEdit->setText(gui);
        frame.levelPasswordBox->lineEdit->setText(level);
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        QTest::keyClick(frame.levelPasswordBox->lineEdit, Qt::Key_Return);
        QCOMPARE(tabs.count(), starts ? 1 : 0);
        QCOMPARE(frame.GUIPasswordBox->lineEdit->text(), starts ? gui + level : QString());
        QCOMPARE(frame.levelPasswordBox->lineEdit->text(), starts ? gui + level : QString());
    }

    void connectionTypeAndLanguageChoice()
    {
        Language::instance().current_connection_type = 2;
        ConnectionFrame frame(client, nullptr, testWaits);
        QVERIFY(frame.PortsDropDownLabel->isHidden());
        QVERIFY(frame.unitTextBox->isHidden());
        QVERIFY(!frame.ipAddressTextBox->isHidden());
        QVERIFY(!frame.tcpPortTextBox->isHidden());
        QCOMPARE(frame.tcpPortTextBox->lineEdit->text(), QString("502"));
        emit frame.ConnectionTypeDropDownLabel->dropDown->activated(0);
        QCOMPARE(Language::instance().current_connection_type.load(), 1);
        QVERIFY(!frame.PortsDropDownLabel->isHidden());
        QVERIFY(!frame.unitTextBox->isHidden());
        QVERIFY(frame.ipAddressTextBox->isHidden());
        QVERIFY(!frame.GUIPasswordBox->isHidden());

        QSignalSpy language(&frame, &ConnectionFrame::languageSignal);
        connect(&frame, &ConnectionFrame::languageSignal, &frame, &ConnectionFrame::update_text);
        emit frame.LanguageDropDownLabel->dropDown->activated(1);
        QCOMPARE(language.count(), 1);
        QCOMPARE(Language::instance().current_language.load(), 2);
        QCOMPARE(frame.loginButton->text(), text("Login"));
        QCOMPARE(frame.GUIPasswordBox->label->text(), text("InterfacePass"));
        Language::instance().current_language = 1;
    }

    // Each language listed by its own name; the Chinese one is the language's name, not the word
    // for a Chinese person. The position stays the language's number less one.
    void languagesListedByTheirOwnNames()
    {
        ConnectionFrame frame(client, nullptr, testWaits);
        QComboBox* list = frame.LanguageDropDownLabel->dropDown;
        const QStringList names = {"English", "Deutsch", "中文"};
        QCOMPARE(list->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(list->itemText(i), names[i]);
        emit list->activated(2);
        QCOMPARE(Language::instance().current_language.load(), 3);
        Language::instance().current_language = 1;
    }

    void everyInputFoundByItsTitle()
    {
        Language::instance().current_connection_type = 2;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.show();
        frame.NimboErrorMessageField->setText(text("ErrComPort"));
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&frame);
        const QList<std::pair<QString, QObject*>> fields = {
            {text("CommunicationType"), frame.ConnectionTypeDropDownLabel->dropDown},
            {text("Language"), frame.LanguageDropDownLabel->dropDown},
            {"IP Address", frame.ipAddressTextBox->lineEdit},
            {"Port", frame.tcpPortTextBox->lineEdit},
            {text("COMPorts"), frame.PortsDropDownLabel->dropDown},
            {text("ModbusAddress"), frame.unitTextBox->lineEdit},
            {text("InterfacePass"), frame.GUIPasswordBox->lineEdit},
            {text("LevelPass"), frame.levelPasswordBox->lineEdit},
            {text("Login"), frame.loginButton},
            {text("ErrComPort"), frame.NimboErrorMessageField},
        };
        // Hidden fields (the serial ones here) are left out of the tree; show them all for the search.
        frame.PortsDropDownLabel->show();
        frame.unitTextBox->show();
        for (const auto& [title, object] : fields) {
            QObject* found = testsupport::findByTitle(root, title);
            QVERIFY2(found, qPrintable(title));
            // The title may be found on the title label itself; its buddy is the field.
            if (auto* label = qobject_cast<QLabel*>(found); label && label != frame.NimboErrorMessageField)
                found = label->buddy();
            QVERIFY2(found == object, qPrintable(title));
        }
    }
};

QTEST_MAIN(TestConnectionFrame)
#include "test_connection_frame.moc"
