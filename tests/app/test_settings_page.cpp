// The Settings page in the main window at its default size: nothing cut off or drawn over
// something else, in each language and at the levels that show different parts. Screenshots go to
// the build tree's "screenshots" folder for a person to look at. CTest runs it on a full-HD screen
// and on the two laptop screens the window must work on (NIMBO_TEST_SCREEN).
#include "ConnectionFrame.h"
#include "DebugWindow.h"
#include "FormTestSupport.h"
#include "Language.h"
#include "LineLabel.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OffscreenScreen.h"
#include "RadioSetup.h"
#include "SettingsSandbox.h"
#include "SetupFrame.h"
#include "ShownPageLayout.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

class TestSettingsPage : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        configDir.redirect();
        QVERIFY(QDir().mkpath(NIMBO_SCREENSHOT_DIR));
    }

    void layoutAtEachLevel_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("level");
        for (int language : {1, 2, 3})
            for (int level : {0, 1, 2, 4})
                QTest::addRow("language %d level %d", language, level) << language << level;
    }
    void layoutAtEachLevel()
    {
        QFETCH(int, language);
        QFETCH(int, level);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit window.connectionFrame->loginInfoSignalTabs(level, true);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString file = QString("%1/settings-language%2-level%3-%4x%5.png")
                                 .arg(NIMBO_SCREENSHOT_DIR)
                                 .arg(language)
                                 .arg(level)
                                 .arg(screen.width())
                                 .arg(screen.height());
        const QStringList problems = testsupport::shownPageProblems(window, window.menu(), file);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        Language::instance().current_language = 1;
    }

    // The status box shows the last six lines the tool printed without scrolling, whatever else
    // the page holds, in each language; four on a laptop's screen.
    void statusBoxShowsSixLines_data()
    {
        QTest::addColumn<int>("language");
        for (int language : {1, 2, 3})
            QTest::addRow("language %d", language) << language;
    }
    void statusBoxShowsSixLines()
    {
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit window.connectionFrame->loginInfoSignalTabs(4, true);
        QTextEdit* console = window.console();
        const int lines = QGuiApplication::primaryScreen()->availableGeometry().height() >= 1000
                              ? DebugWindow::shownLines
                              : DebugWindow::minimumLines;
        for (int line = 1; line <= lines; ++line)
            console->append(QString("12:00:0%1 : %2").arg(line).arg(Language::instance().translate("InfoApplyConfig")));
        QVERIFY(console->isVisible());
        QScrollArea* page = window.pageScrollArea(window.tabs->currentIndex());
        page->ensureWidgetVisible(console, 0, 0);
        QTRY_COMPARE(console->visibleRegion().boundingRect(), console->rect());
        QCOMPARE(console->verticalScrollBar()->maximum(), 0);
        Language::instance().current_language = 1;
    }

    // Each field has room for the longest value it takes, the device's as much as the user's.
    void fieldsHoldTheirLongestValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("longest");
        QTest::newRow("Modbus moving-average count") << "modbusCount"
                                                     << "65535";  // the register's range
        QTest::newRow("4-20 mA moving-average count") << "analogCount"
                                                      << "65535";
        QTest::newRow("averaging granularity") << "granularity"
                                               << "86400";
        QTest::newRow("RTU address") << "address"
                                     << "247";
        QTest::newRow("system serial number") << "serial"
                                              << "4294967295";
        QTest::newRow("4 mA value") << "min"
                                    << "-1000000.12345";
        QTest::newRow("20 mA value") << "max"
                                     << "-1000000.12345";
    }
    void fieldsHoldTheirLongestValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, longest);
        using testsupport::named;
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit window.connectionFrame->loginInfoSignalTabs(4, true);
        window.showPage(window.menu());
        SetupFrame* form = window.menu()->setupFrame;
        QLineEdit* line = field == "address"       ? named<LineLabel>(form, "NimboModbusAddressLabel")->lineEdit
                          : field == "serial"      ? named<LineLabel>(form, "systemSerialLabel")->lineEdit
                          : field == "granularity" ? named<LineLabel>(form, "averageGranularityLabel")->lineEdit
                          : field == "modbusCount"
                              ? named<QLineEdit>(named<RadioSetup>(form, "averageSetup"), "averageNumberText")
                          : field == "analogCount"
                              ? named<QLineEdit>(named<RadioSetup>(form, "averageSetupAnalog"), "averageNumberText")
                          : field == "min" ? named<LineLabel>(form, "analogMin")->lineEdit
                                           : named<LineLabel>(form, "analogMax")->lineEdit;
        line->setText(longest);
        QTRY_VERIFY(window.menu()->height() >= window.menu()->minimumSizeHint().height());
        const int needed = line->fontMetrics().horizontalAdvance(longest);
        const int room = testsupport::lineEditTextRoom(line);
        QVERIFY2(room >= needed,
                 qPrintable(QString("%1 px for \"%2\", which needs %3").arg(room).arg(longest).arg(needed)));
    }
};

// The window at the default size it has on a full-HD screen, unless CTest names another screen.
NIMBO_TEST_MAIN_ON_SCREEN(TestSettingsPage, testsupport::screenUnderTest(testsupport::fullHdScreen))
#include "test_settings_page.moc"
