// The whole tool logged in to the simulator at level 4, where every page and control shows: every
// control a technician works with the mouse takes a click where it is seen, on every page, in each
// language.
#include "CalibrationProcedure.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "Language.h"
#include "LineLabel.h"
#include "MouseReach.h"
#include "NimboGUI.h"
#include "OffscreenScreen.h"
#include "SettingsSandbox.h"
#include "TestSimulator.h"
#include "Validation.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {
using namespace std::chrono_literals;

SessionDurations testDurations()
{
    SessionDurations durations;
    durations.polling.period = 200ms;
    durations.login.connectWait = 100ms;
    durations.login.passwordWait = 1000ms;
    durations.identityStartDelay = 200ms;
    durations.identityCheckPeriod = 100ms;
    durations.validation.procedures.refusedLock = 300ms;
    durations.validation.procedures.resultDelay = 300ms;
    return durations;
}
}  // namespace

class TestMouseReach : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;
    std::unique_ptr<nimbo::sim::Simulator> sim;

    // Logs in at level 4 with the keyboard and mouse, as a technician does.
    bool login(NimboGUI& window)
    {
        ConnectionFrame& frame = *window.connectionFrame;
        auto type = [](QLineEdit* field, const QString& text) {
            field->selectAll();
            QTest::keyClicks(field, text);
        };
        type(frame.ipAddressTextBox->lineEdit, "127.0.0.1");
        type(frame.tcpPortTextBox->lineEdit, QString::number(sim->tcpPort()));
        type(frame.GUIPasswordBox->lineEdit, "123456");
        type(frame.levelPasswordBox->lineEdit, "LEVEL4");
        if (!testsupport::clickWhereSeen(window.pageScrollArea(0), frame.loginButton))
            return false;
        return QTest::qWaitFor([&] { return window.tabs->isTabEnabled(3); }, 15000);
    }

    // The tab chosen with the mouse on the tab bar; true once its page is shown and laid out.
    static bool openTab(NimboGUI& window, int index)
    {
        QTabBar* bar = window.tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QWidget* page = window.tabPage(index);
        return QTest::qWaitFor([&] {
            return window.tabs->currentIndex() == index && page->isVisible()
                   && page->height() >= page->minimumSizeHint().height();
        });
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        configDir.redirect();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
    }
    void cleanup() { Language::instance().current_language = 1; }

    void everyControlTakesTheMouse_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 1;
        QTest::newRow("German") << 2;
        QTest::newRow("Chinese") << 3;
    }
    void everyControlTakesTheMouse()
    {
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1, testDurations());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(login(window), qPrintable(window.connectionFrame->NimboErrorMessageField->text()));
        QStringList problems;
        for (int tab = 0; tab < window.tabs->count(); ++tab) {
            QVERIFY2(openTab(window, tab), qPrintable(window.tabs->tabText(tab)));
            for (const QString& problem :
                 testsupport::unreachableControls(window.pageScrollArea(tab), window.tabPage(tab)))
                problems << window.tabs->tabText(tab) + ": " + problem;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // A zero procedure run with the mouse alone: its boxes ticked and its start button pressed
    // where they are seen; the command reaches the device.
    void aProcedureRunsWithTheMouse()
    {
        NimboGUI window(*qApp, 1, testDurations());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(login(window));
        const int validationTab = 4;
        QVERIFY(openTab(window, validationTab));
        QScrollArea* scroll = window.pageScrollArea(validationTab);
        auto* procedure = window.validation()->findChild<CalibrationProcedure*>("CO2_zero");
        QVERIFY(procedure);
        for (QCheckBox* box : procedure->findChildren<QCheckBox*>()) {
            QVERIFY(testsupport::clickWhereSeen(scroll, box));
            QVERIFY2(box->isChecked(), qPrintable(box->text()));
        }
        QVERIFY(procedure->allChecked());
        auto* start = procedure->findChild<QPushButton*>("startZeroButton");
        QVERIFY(start);
        const QString idle = start->text();
        const size_t writesBefore = sim->writeLog().size();
        QVERIFY(testsupport::clickWhereSeen(scroll, start));
        QVERIFY(sim->writeLog().size() > writesBefore);
        // The result replaces the busy text once the shortened wait is over.
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled() && start->text() != idle, 10000);
    }
};

NIMBO_TEST_MAIN_ON_SCREEN(TestMouseReach, testsupport::screenUnderTest(testsupport::fullHdScreen))
#include "test_mouse_reach.moc"
