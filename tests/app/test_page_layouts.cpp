// The other tab pages in the main window at its default size, as the Settings page's test does
// for that page: nothing cut off, narrower than its text or drawn over something else, in each
// language, at level 4, where every page and every part of it shows. Screenshots go to the build
// tree's "screenshots" folder for a person to look at. CTest runs it on a full-HD screen and on
// the two laptop screens the window must work on (NIMBO_TEST_SCREEN).
#include "CalibrationProcedure.h"
#include "ConnectionFrame.h"
#include "DebugWindow.h"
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
#include "SteadyButton.h"
#include "Validation.h"

#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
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

// Lets the layouts handle what a change asked of them, as the event loop would before a paint.
void settleLayouts()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Shows `page` of `window` as a level-4 login leaves it, laid out at its final size; false when it
// does not get there.
bool showLoggedIn(NimboGUI& window, QWidget* page)
{
    emit window.connectionFrame->loginInfoSignalTabs(4, true);
    window.showPage(page);
    const bool laidOut =
        QTest::qWaitFor([page] { return page->isVisible() && page->height() >= page->minimumSizeHint().height(); });
    settleLayouts();
    return laidOut;
}

// Where each shown widget of `page` lies, and the page's own size.
QHash<const QWidget*, QRect> placesOf(const QWidget* page)
{
    QHash<const QWidget*, QRect> places{{page, page->rect()}};
    for (const QWidget* widget : page->findChildren<QWidget*>())
        if (widget->isVisibleTo(page))
            places.insert(widget, QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()));
    return places;
}

// The widgets that moved or changed size since `before`, one line each.
QStringList movedSince(const QHash<const QWidget*, QRect>& before, const QWidget* page, const QString& when)
{
    QStringList moved;
    const QHash<const QWidget*, QRect> now = placesOf(page);
    for (auto place = before.begin(); place != before.end(); ++place)
        if (now.value(place.key()) != place.value())
            moved << QString("%1 moves from %2,%3 %4x%5 to %6,%7 %8x%9 %10")
                         .arg(testsupport::describe(place.key()))
                         .arg(place.value().x())
                         .arg(place.value().y())
                         .arg(place.value().width())
                         .arg(place.value().height())
                         .arg(now.value(place.key()).x())
                         .arg(now.value(place.key()).y())
                         .arg(now.value(place.key()).width())
                         .arg(now.value(place.key()).height())
                         .arg(when);
    return moved;
}

void languages()
{
    QTest::addColumn<int>("language");
    for (int language : {1, 2, 3})
        QTest::addRow("language %d", language) << language;
}

// The screen's size in a screenshot's name, so the runs on several screens keep theirs apart.
QString screenName()
{
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

// A screen with the room of a full-HD one or more, where the window opens at its full default size.
bool roomyScreen() { return QGuiApplication::primaryScreen()->availableGeometry().height() >= 1000; }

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
        const QString file =
            QString("%1/%2-language%3-%4.png").arg(NIMBO_SCREENSHOT_DIR, name).arg(language).arg(screenName());
        const QStringList problems = testsupport::shownPageProblems(window, page(window, which), file);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        Language::instance().current_language = 1;
    }

    // The status box lies below the tabs, outside their scrolling, and is in sight on every tab:
    // six lines where the screen has room, at least four on a laptop's.
    void statusBoxInSightOnEveryTab_data() { languages(); }
    void statusBoxInSightOnEveryTab()
    {
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit window.connectionFrame->loginInfoSignalTabs(4, true);
        QTextEdit* console = window.console();
        for (int line = 1; line <= 10; ++line)
            console->append(QString("12:00:%1 : %2")
                                .arg(line, 2, 10, QChar('0'))
                                .arg(Language::instance().translate("InfoApplyConfig")));
        const int wanted = roomyScreen() ? DebugWindow::shownLines : DebugWindow::minimumLines;
        for (int tab = 0; tab < window.tabs->count(); ++tab) {
            window.tabs->setCurrentIndex(tab);
            const QString name = window.tabs->tabText(tab);
            QVERIFY2(!window.tabPage(tab)->isAncestorOf(console), qPrintable(name));
            QTRY_VERIFY2(console->isVisible(), qPrintable(name));
            QTRY_COMPARE(console->visibleRegion().boundingRect(), console->rect());
            const QRect inWindow(console->mapTo(&window, QPoint(0, 0)), console->size());
            QVERIFY2(window.rect().contains(inWindow), qPrintable(name));
            const int margins = 2 * int(std::ceil(console->document()->documentMargin()));
            const int shown = (console->viewport()->height() - margins)
                              / QFontMetrics(console->document()->defaultFont()).lineSpacing();
            QVERIFY2(shown >= wanted, qPrintable(QString("%1: %2 lines").arg(name).arg(shown)));
        }
        Language::instance().current_language = 1;
    }

    // On the Output page the reported values and the graph are seen together without scrolling,
    // with the place of the line that marks the values as not updated.
    void outputValuesAndGraphInView_data() { languages(); }
    void outputValuesAndGraphInView()
    {
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* page = window.outputNumerical();
        QVERIFY(showLoggedIn(window, page));
        QScrollArea* scroll = window.pageScrollArea(window.tabs->currentIndex());
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        const QRect view = scroll->viewport()->rect();
        auto* values = page->findChild<QGroupBox*>("reportedValuesGroup");
        auto* graph = page->findChild<QChartView*>("plotView");
        QVERIFY(values && graph);
        const QRect valuesShown = testsupport::inViewport(scroll, values);
        QVERIFY2(view.contains(valuesShown),
                 qPrintable(QString("values at %1 px of %2").arg(valuesShown.bottom()).arg(view.height())));
        const QRect graphShown = testsupport::inViewport(scroll, graph);
        QVERIFY2(view.contains(graphShown), qPrintable(QString("the graph lies at %1,%2 %3x%4 in a view of %5x%6")
                                                           .arg(graphShown.x())
                                                           .arg(graphShown.y())
                                                           .arg(graphShown.width())
                                                           .arg(graphShown.height())
                                                           .arg(view.width())
                                                           .arg(view.height())));
        // The line that marks the values as not updated keeps its place inside the group, hidden
        // or not, so the values and the graph stay in view when it shows.
        auto* mark = page->findChild<QLabel*>("notUpdatedLabel");
        QVERIFY(mark);
        QVERIFY(valuesShown.contains(testsupport::inViewport(scroll, mark)));
        QVERIFY(mark->height() >= mark->fontMetrics().height());
        Language::instance().current_language = 1;
    }

    // The Login page shows the whole login form with its message line without scrolling.
    void loginFormAndMessageInView_data() { languages(); }
    void loginFormAndMessageInView()
    {
        QFETCH(int, language);
        Language::instance().current_language = language;
        NimboGUI window(*qApp, 1);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionFrame& frame = *window.connectionFrame;
        frame.NimboErrorMessageField->setText(Language::instance().translate("ErrWrongNimbo"));
        QTRY_VERIFY(window.loginpage->height() >= window.loginpage->minimumSizeHint().height());
        settleLayouts();
        QScrollArea* scroll = window.pageScrollArea(0);
        const QRect view = scroll->viewport()->rect();
        for (QWidget* part :
             {static_cast<QWidget*>(frame.loginGroup), static_cast<QWidget*>(frame.NimboErrorMessageField),
              static_cast<QWidget*>(frame.loginButton)}) {
            const QRect shown = testsupport::inViewport(scroll, part);
            QVERIFY2(view.contains(shown), qPrintable(QString("%1 ends at %2 px of %3")
                                                          .arg(testsupport::describe(part))
                                                          .arg(shown.bottom())
                                                          .arg(view.height())));
        }
        Language::instance().current_language = 1;
    }

    // A procedure's start button changes its text as the user works it (the checklist reminder,
    // the running text, the result) and in every language: nothing on the page moves or changes
    // size, and no text is cut off.
    void procedureButtonsKeepTheLayout_data() { languages(); }
    void procedureButtonsKeepTheLayout()
    {
        using namespace std::chrono_literals;
        QFETCH(int, language);
        Language::instance().current_language = language;
        SessionDurations durations;
        durations.validation.procedures = {100ms, 100ms};
        NimboGUI window(*qApp, 1, durations);
        window.update_text();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Validation* page = window.validation();
        QVERIFY(showLoggedIn(window, page));
        const auto before = placesOf(page);
        QStringList problems;
        for (CalibrationProcedure* procedure : page->procedures) {
            auto* start = procedure->findChild<QPushButton*>(
                procedure->findChild<QLineEdit*>("molePercentEdit") ? "startSpanButton" : "startZeroButton");
            QVERIFY2(start, qPrintable(procedure->objectName()));
            const QString idle = start->text();
            window.pageScrollArea(window.tabs->currentIndex())->ensureWidgetVisible(start);
            QTest::mouseClick(start, Qt::LeftButton);  // the checklist is not ticked
            settleLayouts();
            problems << movedSince(before, page, "at \"" + start->text() + '"');
            QTRY_VERIFY(start->isEnabled());
            if (auto* gas = procedure->findChild<QLineEdit*>("molePercentEdit"))
                gas->setText("2.5");
            for (QCheckBox* box : procedure->findChildren<QCheckBox*>())
                box->setChecked(true);
            QTest::mouseClick(start, Qt::LeftButton);  // runs; no sensor answers
            settleLayouts();
            problems << movedSince(before, page, "at \"" + start->text() + '"');
            QTRY_VERIFY(start->isEnabled());
            settleLayouts();
            problems << movedSince(before, page, "at \"" + start->text() + '"');
            // Every other text it may show, in any language.
            const auto* steady = qobject_cast<SteadyButton*>(start);
            for (const QString& text : steady ? steady->texts() : QStringList()) {
                start->setText(text);
                settleLayouts();
                problems << movedSince(before, page, "at \"" + text + '"');
            }
            start->setText(idle);
            for (QCheckBox* box : procedure->findChildren<QCheckBox*>())
                box->setChecked(false);
        }
        problems << testsupport::layoutProblems(page);
        problems.removeDuplicates();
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

// The window at the default size it has on a full-HD screen, unless CTest names another screen.
NIMBO_TEST_MAIN_ON_SCREEN(TestPageLayouts, testsupport::screenUnderTest(testsupport::fullHdScreen))
#include "test_page_layouts.moc"
