// The connection panel filled in from nimbo's command line: it shows the link, sends nothing by
// itself, and logs in with it once the passwords are typed (simulator over loopback TCP and a
// pseudo-terminal).
#include "Client.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "LinkArguments.h"
#include "PanelTestSession.h"
#include "TestSimulator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Given to the simulator and typed into the panel, so both ends have to use this one constant for
// the login to succeed.
const QString interfacePassword = "Pf4xQe";
const QString levelPassword = "Pf2Lvq";  // granted level 2
// Upper bound only: the wait that uses it ends as soon as the login result arrives.
constexpr int loginTimeoutMs = 60000;
const PollingTiming fastPolling{std::chrono::milliseconds(100), 20};
const LoginSession::Durations testWaits{std::chrono::milliseconds(100), std::chrono::milliseconds(700)};

// Feeds the list to LinkArguments as option and value pairs, so {"--tcp", "[::1]", "--unit", "18"}
// makes two take() calls. An empty list gives a default link, and a last option without a value is
// not passed on. A rejected pair ends the whole test program through qFatal, since a helper that
// returns a value cannot use QVERIFY.
LinkArguments parsed(const QStringList& arguments)
{
    LinkArguments link;
    QString error;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2)
        if (!link.take(arguments[i], arguments[i + 1], &error))
            qFatal("%s", qPrintable(error));
    return link;
}

}  // namespace

// Each test builds its own ConnectionFrame around the one shared client, passes it a parsed
// command line through prefill() and checks the widgets. The first two tests need no simulator;
// the last one starts it, presses Login and follows the result through signals.
class TestConnectionPrefill : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);  // before the client, which translates at creation
    Client client;
    // Declared after the client it refers to, so it is destroyed before it.
    std::unique_ptr<testsupport::PanelTestSession> session;
    std::unique_ptr<nimbo::sim::Simulator> simulator;

private slots:
    void initTestCase() { QVERIFY(language.loaded()); }
    void init()
    {
        // The connection type lives in the Language singleton and would otherwise carry over from
        // the previous test.
        language.current_connection_type = 2;
        session = std::make_unique<testsupport::PanelTestSession>(client, std::chrono::milliseconds(100), fastPolling);
    }
    void cleanup()
    {
        // The session goes first, while a simulator started by the test is still running. Without
        // one, the second reset does nothing.
        session.reset();
        simulator.reset();
    }

    void showsTheLink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Where startType differs from type, the prefill has to switch the panel; where they are
        // equal, it has to leave the type alone.
        QTest::addColumn<int>("startType");  // connection type before the prefill
        QTest::addColumn<int>("type");       // 1 serial, 2 TCP
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("unit");
        QTest::newRow("simulator") << QStringList{"--tcp", "127.0.0.1:1502", "--unit", "18"} << 1 << 2 << "127.0.0.1"
                                   << "1502"
                                   << "----"
                                   << "18";
        // The brackets only separate the address from a port, so the box shows ::1. The missing
        // port and unit show as 502 and 18.
        QTest::newRow("IPv6, default port") << QStringList{"--tcp", "[::1]"} << 1 << 2 << "::1"
                                            << "502"
                                            << "----"
                                            << "18";
        QTest::newRow("serial device") << QStringList{"--rtu", "/dev/ttyUSB3", "--unit", "247"} << 2 << 1 << ""
                                       << "502"
                                       << "/dev/ttyUSB3"
                                       << "247";
        // A unit without a link does not select serial: the type stays 2, and the value 0 is
        // stored in a box that is hidden for TCP.
        QTest::newRow("unit alone") << QStringList{"--unit", "0"} << 2 << 2 << ""
                                    << "502"
                                    << "----"
                                    << "0";
        QTest::newRow("nothing") << QStringList{} << 1 << 1 << ""
                                 << "502"
                                 << "----"
                                 << "18";
    }
    void showsTheLink()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, startType);
        QFETCH(int, type);
        // Set before the frame is built, so that the frame starts out with this type.
        language.current_connection_type = startType;
        ConnectionFrame frame(client, nullptr, testWaits);
        // isVisible() is false for children of a window that is not shown, so the visibility
        // checks below depend on this.
        frame.show();
        frame.prefill(parsed(arguments));

        QCOMPARE(language.current_connection_type, type);
        // Types count from 1 and drop-down entries from 0, so TCP, type 2, is entry 1.
        QCOMPARE(frame.ConnectionTypeDropDownLabel->dropDown->currentIndex(), type - 1);
        const bool tcp = type == 2;
        QCOMPARE(frame.ipAddressTextBox->isVisible(), tcp);
        QCOMPARE(frame.tcpPortTextBox->isVisible(), tcp);
        QCOMPARE(frame.PortsDropDownLabel->isVisible(), !tcp);
        QCOMPARE(frame.unitTextBox->isVisible(), !tcp);
        // QTEST compares with the data column of that name. The texts are checked for hidden boxes
        // too, so a serial row also proves that the TCP port still reads 502.
        QTEST(frame.ipAddressTextBox->lineEdit->text(), "ip");
        QTEST(frame.tcpPortTextBox->lineEdit->text(), "port");
        QTEST(frame.PortsDropDownLabel->dropDown->currentText(), "device");
        QTEST(frame.unitTextBox->lineEdit->text(), "unit");
        // The port and address boxes take what was given.
        for (LineLabel* box : {frame.tcpPortTextBox, frame.unitTextBox}) {
            // validate() takes both arguments by non-const reference, hence the local copies. The
            // check is needed because setText() on a line edit does not apply the validator.
            QString text = box->lineEdit->text();
            int position = 0;
            QCOMPARE(box->lineEdit->validator()->validate(text, position), QValidator::Acceptable);
        }
        // Nothing was opened: the user still presses Login.
        QVERIFY(!client.connected());
        QVERIFY(!frame.login_OK);
        QCOMPARE(frame.loginButton->text(), language.translate("Login"));
    }

    // The watch's port list replaces the drop-down's entries; a given device stays until the user
    // picks something else.
    void givenDeviceOutlivesPortListUpdates()
    {
        language.current_connection_type = 1;
        ConnectionFrame frame(client, nullptr, testWaits);
        frame.prefill(parsed({"--rtu", "/dev/ttyNIMBO9"}));
        QComboBox* ports = frame.PortsDropDownLabel->dropDown;
        frame.update_COM_ports({{"ttyS0", "Serial"}, {"ttyUSB0", "USB Serial"}});
        // The two listed ports plus one more entry; the given device stays selected although the
        // update does not name it.
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->currentText(), QString("/dev/ttyNIMBO9"));
        // Picking another entry gives up the given device: the next update does not bring it back,
        // and the selection falls to the placeholder.
        ports->setCurrentIndex(2);
        frame.update_COM_ports({{"ttyS0", "Serial"}});
        QCOMPARE(ports->currentText(), QString("----"));
    }

    // Given link and address, typed passwords: one press logs in, at the given address without a
    // search (the simulator answers only at address 7).
    void logsInWithTheGivenLink_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("TCP") << true;
        QTest::newRow("RTU") << false;
    }
    void logsInWithTheGivenLink()
    {
        QFETCH(bool, tcp);
        nimbo::sim::SimulatorOptions options;
        // Differs from the 18 shown when no unit is given, so a login at 7 proves that the given
        // address was used.
        options.unit = 7;
        options.rtuPty = !tcp;
        options.interfacePassword = interfacePassword.toStdString();
        // The position in the list is the level: levelPassword stands at index 2, which is the
        // level expected in the signal below.
        options.levelPasswords = {"Pf0Lvq", "Pf1Lvq", levelPassword.toStdString(), "Pf3Lvq", "Pf4Lvq", "Pf5Lvq"};
        std::string error;
        // Kept in the member rather than a local, so cleanup() also stops it when a failed check
        // returns early.
        simulator = startTestSimulator(options, SimulatorPort::PanelRange, &error);
        QVERIFY2(simulator, error.c_str());
        // Built only after the start, because the port and the pseudo-terminal path are read from
        // the running simulator.
        const QStringList link = tcp ? QStringList{"--tcp", "127.0.0.1:" + QString::number(simulator->tcpPort())}
                                     : QStringList{"--rtu", QString::fromStdString(simulator->ptyPath())};

        ConnectionFrame frame(client, nullptr, testWaits);
        frame.show();
        frame.prefill(parsed(link + QStringList{"--unit", "7"}));
        // Checked before the click, so any write found here would come from the prefill.
        QVERIFY(simulator->writeLog().empty());
        QVERIFY(!client.connected());

        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText(levelPassword);
        // Both spies must exist before the click, or signals emitted during it would be missed.
        QSignalSpy tabs(&frame, &ConnectionFrame::loginInfoSignalTabs);
        QSignalSpy search(&frame.session(), &LoginSession::searchProgress);
        frame.loginButton->click();
        // Runs the event loop while waiting, which lets the login proceed.
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, loginTimeoutMs);
        QCOMPARE(tabs[0], (QList<QVariant>{2, true}));
        QCOMPARE(search.count(), 0);
        QCOMPARE(client.unit(), 7);
        if (!tcp)
            QCOMPARE(client.get_port(), QString::fromStdString(simulator->ptyPath()));
        // The client outlives this frame, and the next row starts by expecting it to be
        // disconnected.
        frame.logout();
    }
};

// Supplies main() with a QApplication, which the widgets need before they can be created.
QTEST_MAIN(TestConnectionPrefill)
#include "test_connection_prefill.moc"
