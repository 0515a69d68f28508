// The Settings page in the main window at its default size: nothing cut off or drawn over
// something else, in each language and at the levels that show different parts. Screenshots go to
// the build tree's "screenshots" folder for a person to look at.
#include "ConnectionFrame.h"
#include "Language.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OffscreenScreen.h"
#include "SettingsSandbox.h"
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
        const QString file =
            QString("%1/settings-language%2-level%3.png").arg(NIMBO_SCREENSHOT_DIR).arg(language).arg(level);
        const QStringList problems = testsupport::shownPageProblems(window, window.menu(), file);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        Language::instance().current_language = 1;
    }

    // The status box shows the last six lines the tool printed without scrolling, whatever else
    // the page holds, in each language.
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
        QTextEdit* console = window.menu()->debugOutput;
        for (int line = 1; line <= 6; ++line)
            console->append(QString("12:00:0%1 : %2").arg(line).arg(Language::instance().translate("InfoApplyConfig")));
        QVERIFY(console->isVisible());
        QScrollArea* page = window.pageScrollArea(window.tabs->currentIndex());
        page->ensureWidgetVisible(console, 0, 0);
        QTRY_COMPARE(console->visibleRegion().boundingRect(), console->rect());
        QCOMPARE(console->verticalScrollBar()->maximum(), 0);
        Language::instance().current_language = 1;
    }
};

// The window at the default size it has on a full-HD screen.
NIMBO_TEST_MAIN_ON_SCREEN(TestSettingsPage, testsupport::fullHdScreen)
#include "test_settings_page.moc"
