// The other tab pages in the main window at its default size, as the Settings page's test does
// for that page: nothing cut off, narrower than its text or drawn over something else, in each
// language, at level 4, where every page and every part of it shows. Screenshots go to the build
// tree's "screenshots" folder for a person to look at.
#include "ConnectionFrame.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "InfoPage.h"
#include "InputPage.h"
#include "Language.h"
#include "LineLabel.h"
#include "Logging.h"
#include "LoginPage.h"
#include "Menu.h"
#include "NRadioButtons.h"
#include "NimboGUI.h"
#include "OffscreenScreen.h"
#include "OutputNumerical.h"
#include "RadioSetup.h"
#include "SettingsSandbox.h"
#include "SetupFrame.h"
#include "ShownPageLayout.h"
#include "Validation.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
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

namespace {
// The tool's own palette for the life of a test, as the program sets it at start.
struct PaletteOfTheTool {
    QPalette before = qApp->palette();
    PaletteOfTheTool() { qApp->setPalette(NimboGUI::setup_color(1)); }
    ~PaletteOfTheTool() { qApp->setPalette(before); }
};

void showOnItsPage(NimboGUI& window, QWidget* control)
{
    for (int i = 0; i < window.tabs->count(); ++i)
        if (window.tabPage(i)->isAncestorOf(control)) {
            window.tabs->setCurrentIndex(i);
            window.pageScrollArea(i)->ensureWidgetVisible(control);
        }
    QVERIFY(QTest::qWaitFor([control] { return control->isVisible(); }));
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

// Pixels of about `colour` in the outer band of `depth` pixels (the whole image for a depth of
// half its width or more).
int framePixels(const QImage& image, QColor colour, int depth = 3)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool band = x < depth || y < depth || x >= image.width() - depth || y >= image.height() - depth;
            if (band && near(image.pixelColor(x, y), colour))
                ++count;
        }
    return count;
}

int meanLightness(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightness();
    return int(sum / std::max(1, image.width() * image.height()));
}
}  // namespace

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

    // The control with the keyboard focus wears a frame in the tool's colours (white around a
    // push button, whose face may be the accent colour); without the focus it wears none.
    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"edit line", "drop-down", "push button", "check box", "radio button"})
            QTest::newRow(kind) << QString(kind);
    }
    void focusIsVisible()
    {
        QFETCH(QString, kind);
        const PaletteOfTheTool palette;
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.menu();  // built before the login tells it the level
        emit window.connectionFrame->loginInfoSignalTabs(4, true);
        SetupFrame* form = window.menu()->setupFrame;
        const QHash<QString, QWidget*> controls = {
            {"edit line", testsupport::named<LineLabel>(form, "averageGranularityLabel")->lineEdit},
            {"drop-down", testsupport::named<DropDownLabel>(form, "refConditionDropDownLabel")->dropDown},
            {"push button", window.menu()->logging->startLoggingButton},
            {"check box", window.validation()->findChild<QCheckBox*>()},
            {"radio button", testsupport::named<NRadioButtons>(testsupport::named<RadioSetup>(form, "averageSetup"),
                                                               "averageRadioButtons")
                                 ->radioButtons[0]}};
        QWidget* control = controls.value(kind);
        QVERIFY(control);
        showOnItsPage(window, control);
        const QColor frame = kind == "push button" ? QColor(Qt::white) : QColor(Defines::colors[1]);
        const int ring = 2 * (control->width() + control->height());
        QVERIFY(framePixels(control->grab().toImage(), frame) < ring / 10);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QTRY_VERIFY2(framePixels(control->grab().toImage(), frame) > ring / 2,
                     qPrintable(testsupport::describe(control)));
        window.grab().save(QString("%1/focus-%2.png").arg(NIMBO_SCREENSHOT_DIR, QString(kind).replace(' ', '-')));
    }

    // A locked field looks flat and dim: neither the palette's bright blue face of a disabled
    // field nor its yellow text, which made locked fields look more active than editable ones.
    void lockedFieldsLookLocked()
    {
        const PaletteOfTheTool palette;
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.menu();                                              // built before the login tells it the level
        emit window.connectionFrame->loginInfoSignalTabs(2, true);  // the RTU address is locked
        QLineEdit* locked =
            testsupport::named<LineLabel>(window.menu()->setupFrame, "NimboModbusAddressLabel")->lineEdit;
        QLineEdit* editable =
            testsupport::named<LineLabel>(window.menu()->setupFrame, "averageGranularityLabel")->lineEdit;
        QVERIFY(!locked->isEnabled());
        QVERIFY(editable->isEnabled());
        showOnItsPage(window, locked);
        const QImage lockedLook = locked->grab().toImage();
        const QPalette& tool = qApp->palette();
        QCOMPARE(framePixels(lockedLook, tool.color(QPalette::Disabled, QPalette::Base), lockedLook.width()), 0);
        QCOMPARE(framePixels(lockedLook, tool.color(QPalette::Disabled, QPalette::Text), lockedLook.width()), 0);
        // No lighter than an editable field, so it never looks the more active of the two.
        QVERIFY(meanLightness(lockedLook) <= meanLightness(editable->grab().toImage()) + 10);
        window.grab().save(QString("%1/locked-fields.png").arg(NIMBO_SCREENSHOT_DIR));
    }
};

// The window at the default size it has on a full-HD screen.
NIMBO_TEST_MAIN_ON_SCREEN(TestPageLayouts, testsupport::fullHdScreen)
#include "test_page_layouts.moc"
