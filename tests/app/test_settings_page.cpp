// The Settings page in the main window at its default size: nothing cut off or drawn over
// something else, in each language and at the levels that show different parts. Screenshots go to
// the build tree's "screenshots" folder for a person to look at.
#include "ConnectionFrame.h"
#include "Language.h"
#include "LayoutCheck.h"
#include "Menu.h"
#include "NimboGUI.h"

#include <QDir>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsPage : public QObject {
    Q_OBJECT
    QTemporaryDir configDir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir.path());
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
        window.tabs->setCurrentWidget(window.menu());
        QVERIFY(window.menu()->isVisible());
        // Layouts settle through posted events: the page gets its full size once they are handled.
        QTRY_VERIFY(window.menu()->height() >= window.menu()->minimumSizeHint().height());

        const QString file = QString("%1/settings-language%2-level%3.png").arg(NIMBO_SCREENSHOT_DIR).arg(language).arg(level);
        QVERIFY(window.menu()->grab().save(file));
        // Wide enough for the window: no sideways scrolling at the default size.
        auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width(),
                 qPrintable(QString("the page needs %1 px, the window shows %2")
                                .arg(scroll->widget()->minimumSizeHint().width())
                                .arg(scroll->viewport()->width())));
        const QStringList problems = testsupport::layoutProblems(window.menu());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        Language::instance().current_language = 1;
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
