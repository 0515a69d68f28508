// The whole tool against the simulator on loopback: the real main window, connection panel,
// polling threads, output page and identity watch, driven through the widgets a technician uses.
#include "Client.h"
#include "ConnectionFrame.h"
#include "Language.h"
#include "LineLabel.h"
#include "NimboGUI.h"
#include "Menu.h"
#include <QTextEdit>
#include "OutputNumerical.h"
#include "TestSimulator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString interfacePassword = "123456";
QString text(const char* keyword) { return Language::instance().translate(keyword); }
}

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
        Client::instance().disconnect();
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
        NimboGUI window(*qApp, 1);
        login(window, levelPassword);
        QTRY_VERIFY2_WITH_TIMEOUT(window.tabs->isTabEnabled(1), qPrintable(window.connectionFrame->NimboErrorMessageField->text() + " / " + window.menu->debugOutput->toPlainText()), 10000);
        QCOMPARE(window.tabs->currentIndex(), 1);
        for (int tab : {2, 4, 5})
            QVERIFY(window.tabs->isTabEnabled(tab));
        QCOMPARE(window.tabs->isTabEnabled(3), inputTab);

        // Live values reach the output page once a second.
        auto* hs = window.outputNumerical->findChild<QLabel*>("value_Hs");
        QVERIFY(hs);
        QTRY_VERIFY_WITH_TIMEOUT(hs->text().toDouble() > 5.0, 3000);
        auto* serial = window.outputNumerical->findChild<QLabel*>("paramValue_QuillonNimboSerialNumber");
        QVERIFY(serial);
        QTRY_COMPARE_WITH_TIMEOUT(serial->text(), QString("1234567"), 3000);

        window.connectionFrame->loginButton->click();  // logout
        QTRY_VERIFY(!window.tabs->isTabEnabled(1));
        QVERIFY(!Client::instance().connected);
    }

    void anotherDeviceBehindTheLinkLogsOut()
    {
        NimboGUI window(*qApp, 1);
        login(window, "LEVEL3");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(2), 10000);
        // The identity watch starts checking 10 s after the login; replace the device after that.
        QTest::qWait(10500);
        QVERIFY(window.tabs->isTabEnabled(2));
        sim->command("serial 7654321");
        QTRY_COMPARE_WITH_TIMEOUT(window.connectionFrame->NimboErrorMessageField->text(), text("ErrWrongNimbo"), 10000);
        for (int tab = 1; tab < 6; ++tab)
            QVERIFY(!window.tabs->isTabEnabled(tab));
        QVERIFY(!window.connectionFrame->login_OK);
        QVERIFY(!Client::instance().connected);
        QCOMPARE(window.connectionFrame->loginButton->text(), text("Login"));
    }
};

QTEST_MAIN(TestLiveSession)
#include "test_live_session.moc"
