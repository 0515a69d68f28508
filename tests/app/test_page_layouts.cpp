// The other tab pages in the main window at its default size, as the Settings page's test does
// for that page: nothing cut off, narrower than its text or drawn over something else, in each
// language, at level 4, where every page and every part of it shows. Screenshots go to the build
// tree's "screenshots" folder for a person to look at.
#include "ConnectionFrame.h"
#include "InfoPage.h"
#include "InputPage.h"
#include "Language.h"
#include "LoginPage.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "SettingsSandbox.h"
#include "ShownPageLayout.h"
#include "Validation.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
enum class Page { Login, Output, Input, Validation, Information };

QWidget* page(NimboGUI& window, Page which)
{
    switch (which) {
    case Page::Login: return window.loginpage;
    case Page::Output: return window.outputNumerical();
    case Page::Input: return window.inputPage();
    case Page::Validation: return window.validation();
    case Page::Information: return window.infopage();
    }
    return nullptr;
}
}  // namespace

Q_DECLARE_METATYPE(Page)

class TestPageLayouts : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        configDir.redirect();
        QVERIFY(QDir().mkpath(NIMBO_SCREENSHOT_DIR));
    }

    void layoutOfEachPage_data()
    {
        QTest::addColumn<Page>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        const std::pair<Page, const char*> pages[] = {{Page::Login, "login"},
                                                      {Page::Output, "output"},
                                                      {Page::Input, "input"},
                                                      {Page::Validation, "validation"},
                                                      {Page::Information, "information"}};
        for (const auto& [which, name] : pages)
            for (int language : {1, 2, 3})
                QTest::addRow("%s language %d", name, language) << which << QString(name) << language;
    }
    void layoutOfEachPage()
    {
        QFETCH(Page, which);
        QFETCH(QString, name);
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (which != Page::Login)
            emit window.connectionFrame->loginInfoSignalTabs(4, true);
        const QString file = QString("%1/%2-language%3.png").arg(NIMBO_SCREENSHOT_DIR, name).arg(language);
        const QStringList problems = testsupport::shownPageProblems(window, page(window, which), file);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        Language::instance().current_language = 1;
    }
};

QTEST_MAIN(TestPageLayouts)
#include "test_page_layouts.moc"
