/*
 * Drives the main window NimboGUI the way a user and a device would: it is built, shown, typed
 * into and closed, and its tabs, boxes, client and stored settings are compared with what is
 * expected. Tests that need a device talk to a simulator over TCP and read its registers and write
 * log. The settings store and the Language singleton outlive a window, so both are reset before
 * each test; tests about remembering close one window and build a second one. The executable has
 * two modes: main() runs the suite, or, when an environment variable asks for it, the single close
 * with a locked keyring that one test starts as a child process.
 */
#include "AnalogCalib.h"
#include "COMPortThread.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "CredentialStore.h"
#include "DebugWindow.h"
#include "DeviceTestSupport.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "InfoFrame.h"
#include "InfoPage.h"
#include "InputPage.h"
#include "Language.h"
#include "LineLabel.h"
#include "LinkArguments.h"
#include "LiveSessionSupport.h"
#include "LogFileRows.h"
#include "LoginPage.h"
#include "Menu.h"
#include "MyQComboBox.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "PlaceholderPattern.h"
#include "PlaceholderText.h"
#include "SettingsSandbox.h"
#include "SetupFrame.h"
#include "UserInput.h"
#include "Validation.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <iostream>

namespace {
using namespace std::chrono_literals;
// Only a fragment of the console line: it is searched with contains(), so whatever stands around
// it does not matter.
const QString couldNotRemember = "The passwords could not be remembered";

// Child mode, run inside a private session with a locked keyring: closes a main window whose
// passwords must be written and tells on standard error how long the close took and whether the
// console said the passwords were not remembered.
int closeWithLockedStore(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The redirection has to come before the window is built, because the window reads its stored
    // settings while it is constructed.
    testsupport::SettingsSandbox configDir;
    configDir.redirect();
    // The window stays alive after close(), which only hides it here; its console box is still
    // read below.
    auto window = std::make_unique<NimboGUI>(app, 1);
    window->show();
    window->client.set_raw_passwords("abc123", "LEVEL0");  // as a level-0 login leaves them
    QElapsedTimer clock;
    // The clock covers close() alone. Building the window before it and waiting for the console
    // line after it do not count.
    clock.start();
    window->close();
    const qint64 closeMs = clock.elapsed();
    // The console line reaches the console box through the GUI thread's executor.
    QTextEdit* console = window->console();
    // A timeout only leaves `said` false. The child does not judge the result; the parent process
    // does, from the report line.
    const bool said = QTest::qWaitFor([&] { return console->toPlainText().contains(couldNotRemember); }, 30000);
    // closeWithALockedKeyringDoesNotWaitForIt parses this text with a regular expression, so both
    // must change together. The bool prints as a digit, for example "close_ms=412 said=1".
    std::cerr << "close_ms=" << closeMs << " said=" << said << std::endl;
    return 0;
}
}  // namespace

// The slots are run by Qt Test. A slot ending in _data supplies the rows for the test of the same
// name, which runs once for each row and reads the columns by name, so a column's name and type
// must agree with the QFETCH or QTEST that uses it. Windows are built for edition 1 throughout,
// the edition whose store the helpers open.
class TestMainWindow : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;

    // QSettings objects of one process that name the same store see each other's changes at once,
    // so a temporary from here serves both to plant a value and to read what a window saved.
    QSettings store() { return QSettings(NimboGUI::settingsOrganisation(1), NimboGUI::settingsApplication(1)); }
    // A password pair in the keyring under the tool's own name, as a former run left it.
    bool storePasswords(const CredentialStore::Passwords& passwords)
    {
        // Waits up to 30 s and gives false if the pair was not written, which the password tests
        // take as a reason to skip. The same tests end by saving an empty pair, so that no
        // passwords remain for a later window.
        return CredentialStore(NimboGUI::settingsApplication(1)).save(passwords, 30s);
    }
    void clearStore()
    {
        QSettings s(NimboGUI::settingsOrganisation(1), NimboGUI::settingsApplication(1));
        s.clear();
        // Writes the emptied store out now rather than at some later turn of the event loop.
        s.sync();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);  // keeps the rendered-image cache out of the user's own
        // Done once, before the first init() opens the store, so that clearStore() empties the
        // sandbox and not the settings of the person running the suite.
        configDir.redirect();
    }
    void init()
    {
        // Qt Test calls init() before every test and again before every data row. Without it, the
        // size, link or language one window saved at its close would be restored by the next
        // test's window.
        clearStore();
        // Language is a singleton for the whole process, so a test that switches it would
        // otherwise pass its choice on. These two values are also the ones firstStartUsesDefaults
        // expects.
        Language::instance().current_language = 1;
        Language::instance().current_connection_type = 2;
    }

    void palette_data()
    {
        // Group and role travel as plain ints and are cast back to the QPalette enumerations in
        // palette().
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("color");
        const int active = QPalette::Active, disabled = QPalette::Disabled;
        QTest::newRow("1 window") << 1 << active << int(QPalette::Window) << QColor(0, 33, 71);
        QTest::newRow("1 base disabled") << 1 << disabled << int(QPalette::Base) << QColor(52, 102, 175);
        QTest::newRow("1 text disabled") << 1 << disabled << int(QPalette::Text) << QColor(243, 222, 93);
        QTest::newRow("1 button disabled grey") << 1 << disabled << int(QPalette::Button) << QColor(128, 128, 128);
        QTest::newRow("1 button text disabled") << 1 << disabled << int(QPalette::ButtonText) << QColor(6, 66, 143);
        QTest::newRow("1 text") << 1 << active << int(QPalette::Text) << QColor(255, 255, 255);
        // A colour set without naming a group applies to all groups. This row makes sure that
        // WindowText keeps its white when disabled, while Text and ButtonText have disabled
        // colours of their own.
        QTest::newRow("1 window text disabled keeps all-state white")
            << 1 << disabled << int(QPalette::WindowText) << QColor(255, 255, 255);
        QTest::newRow("0 window") << 0 << active << int(QPalette::Window) << QColor(53, 53, 53);
        QTest::newRow("0 base") << 0 << active << int(QPalette::Base) << QColor(25, 25, 25);
        QTest::newRow("0 highlight") << 0 << active << int(QPalette::Highlight) << QColor(42, 130, 218);
        QTest::newRow("2 window text disabled") << 2 << disabled << int(QPalette::WindowText) << QColor(90, 90, 90);
        QTest::newRow("2 bright text") << 2 << active << int(QPalette::BrightText) << QColor(255, 0, 0);
    }
    void palette()
    {
        QFETCH(int, edition);
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QColor, color);
        const QPalette p = NimboGUI::setup_color(edition);
        // The group is named explicitly, since color(role) alone would read the palette's current
        // group and miss the disabled rows.
        QCOMPARE(p.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), color);
    }
    void edition1LeavesHighlightToTheStyle()
    {
        // Compared with a default-built palette instead of a fixed colour, because that highlight
        // differs between styles and platforms.
        QCOMPARE(NimboGUI::setup_color(1).color(QPalette::Highlight), QPalette().color(QPalette::Highlight));
    }

    void settingsNames_data()
    {
        // These names decide where the stored settings are found, and the application name also
        // labels the keyring entry. A changed name would leave what a user has stored out of
        // reach, hence the literal texts here.
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("application");
        QTest::newRow("maker wraps to last row") << 0 << "Tavrix"
                                                 << "Tavrix Nimbo";
        QTest::newRow("this build") << 1 << "Varnholt SA"
                                    << "Quillon™ Nimbo";
        QTest::newRow("edition 2") << 2 << "Dornwald GmbH"
                                   << "Korvax";
    }
    void settingsNames()
    {
        QFETCH(int, edition);
        QFETCH(QString, organisation);
        QFETCH(QString, application);
        QCOMPARE(NimboGUI::settingsOrganisation(edition), organisation);
        QCOMPARE(NimboGUI::settingsApplication(edition), application);
    }

    void defaultGeometry_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("geometry");
        // The rows 761 and 760 stand on either side of the switch: above 760 the window is 900
        // high, from 760 down it is 760 high. The 600 row shows that this overload does not shrink
        // any further.
        QTest::newRow("1080") << 1080 << QRect(50, 50, 1450, 900);
        QTest::newRow("761") << 761 << QRect(50, 50, 1450, 900);
        QTest::newRow("760") << 760 << QRect(50, 50, 1450, 760);
        QTest::newRow("600") << 600 << QRect(50, 50, 1450, 760);
    }
    void defaultGeometry()
    {
        QFETCH(int, height);
        QFETCH(QRect, geometry);
        QCOMPARE(NimboGUI::defaultGeometry(height), geometry);
    }

    // The window with its title bar fits the free part of the screen, a laptop's included; on a
    // screen too small for it, it takes the corner before it gives up any of its size.
    void defaultGeometryFitsTheScreen_data()
    {
        // The rows leave 40 pixels for the frame. Laptop: 1366 - 40 = 1326 wide and 728 - 40 = 688
        // high, which uses up the whole area, so the offset of 50 drops to 0. Height 960: 900 + 40
        // = 940 leaves 20, so y is 20 while x keeps its 50.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << QRect(50, 50, 1450, 900);
        QTest::newRow("laptop") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1326, 688);
        QTest::newRow("task bar on top") << QRect(0, 40, 1366, 728) << QRect(0, 40, 1326, 688);
        QTest::newRow("1280 x 720") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1240, 680);
        QTest::newRow("just too low for the offset") << QRect(0, 0, 1920, 960) << QRect(50, 20, 1450, 900);
        // Offsets count from the area's own corner, not from the desktop's origin: 1920 + 50 =
        // 1970.
        QTest::newRow("second screen") << QRect(1920, 0, 1600, 1200) << QRect(1970, 50, 1450, 900);
    }
    void defaultGeometryFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QCOMPARE(NimboGUI::defaultGeometry(available), geometry);
        // The position is the frame's, whose title bar and borders come on top of the size.
        const QSize frame(NimboGUI::windowFrameAllowance, NimboGUI::windowFrameAllowance);
        // Adds the frame to the size and checks the whole rectangle, so a geometry row that fits
        // only without its title bar would fail here.
        QVERIFY(available.contains(QRect(geometry.topLeft(), geometry.size() + frame)));
    }

    // On a screen smaller than the window would like, each page scrolls inside its tab: scrolled
    // to its end, the tab bar is still in sight and the page's last line can be seen.
    void tabsStayInSightWhileThePageScrolls()
    {
        NimboGUI window(*qApp, 1);
        window.show();
        // Position and size are final only once the window system has shown the window; the
        // geometry check below depends on it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(window.geometry()));
        // Level 4 enables all six tabs, as the rows of tabsFollowTheLevel state, so the pages can
        // be opened without a device.
        window.accept(4, true);
        QTabBar* bar = window.tabs->tabBar();
        for (QWidget* page : {static_cast<QWidget*>(window.loginpage), static_cast<QWidget*>(window.menu()),
                              static_cast<QWidget*>(window.validation())}) {
            // A tab may hold the page itself or a container around it, such as a scroll area.
            // Checking for an ancestor finds the tab in the second case.
            for (int i = 0; i < window.tabs->count(); ++i)
                if (window.tabs->widget(i) == page || window.tabs->widget(i)->isAncestorOf(page))
                    window.tabs->setCurrentIndex(i);
            QScrollArea* scroll = nullptr;  // the outermost one that moves the page
            // The walk goes up to the top without stopping at a hit, so an area found higher up
            // replaces one found lower down, and a scrolling part inside the page is not taken for
            // the page's own.
            for (QWidget* up = page; up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up))
                    scroll = area;
            QVERIFY(scroll);
            QVERIFY(page->isVisible());
            // The scroll range is set when the layout has settled, hence the retry. With a maximum
            // of 0 there would be nothing to scroll and the checks below would prove nothing.
            QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);  // the page is taller than the window
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // Mapped into window coordinates: a tab bar that scrolled away with the page would end
            // up above the window's top edge.
            const QRect barInWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
            QVERIFY2(window.rect().contains(barInWindow), qPrintable(page->objectName()));
            // The last pixel row is height() - 1; height() itself already lies one row below the
            // page.
            const QPoint lastLine(page->width() / 2, page->height() - 1);
            QVERIFY2(window.rect().contains(page->mapTo(&window, lastLine)), qPrintable(page->objectName()));
        }
    }

    void firstStartUsesDefaults()
    {
        NimboGUI window(*qApp, 1);
        // The expected geometry is computed from the actual screen by the function that the two
        // geometry tests pin down, so this test holds on any screen size.
        const QRect expected = NimboGUI::defaultGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(window.size(), expected.size());
        QCOMPARE(window.pos(), expected.topLeft());
        QCOMPARE(window.langua.current_language.load(), 1);
        QCOMPARE(window.langua.current_connection_type.load(), 2);
        QCOMPARE(window.tabs->count(), 6);
        QVERIFY(window.tabs->isTabEnabled(0));
        // Tab 0 is the login page, the one tab that can be used before a login.
        for (int i = 1; i < 6; ++i)
            QVERIFY(!window.tabs->isTabEnabled(i));
        QCOMPARE(window.windowTitle(), Language::instance().translate("InterfaceTitle"));
        QCOMPARE(window.tabs->tabText(2), Language::instance().translate("Output"));
    }

    void storedValuesAreRestoredAndSavedAtClose()
    {
        {
            // This block ends the first window's life before the second is built. 600 x 400 at
            // (120, 80) reaches to (720, 480) and so lies wholly on the screen; a window that did
            // not would be refused at the next start.
            NimboGUI window(*qApp, 1);
            window.resize(600, 400);  // on the test's 800 x 600 screen
            window.move(120, 80);
            window.langua.current_language = 3;
            window.langua.current_connection_type = 1;
            // Closing is what writes the values to the store; the assignments above only change
            // them in memory.
            window.close();
        }
        // The singleton still holds 3 and 1 from the first window. With the defaults put back, the
        // second window can have those values only from the store.
        Language::instance().current_language = 1;
        Language::instance().current_connection_type = 2;
        NimboGUI window(*qApp, 1);
        QCOMPARE(window.size(), QSize(600, 400));
        QCOMPARE(window.pos(), QPoint(120, 80));
        QCOMPARE(window.langua.current_language.load(), 3);
        QCOMPARE(window.langua.current_connection_type.load(), 1);
    }

    // A plain start offers the last link again, every field of it but the passwords; a link
    // given on the command line replaces the remembered one.
    void theLastLinkIsOfferedAgain_data()
    {
        QTest::addColumn<QStringList>("arguments");  // of the second start
        QTest::addColumn<int>("type");               // 1 serial, 2 TCP
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain start") << QStringList{} << 1 << "192.168.1.20"
                                     << "1503"
                                     << "/dev/ttyNIMBO7"
                                     << "42";
        // A link given without a unit does not inherit the remembered 42: the unit falls back to
        // 18. The fields that the given link does not concern, here the serial device, keep their
        // remembered values.
        QTest::newRow("TCP link given") << QStringList{"--tcp", "10.0.0.5:1502"} << 2 << "10.0.0.5"
                                        << "1502"
                                        << "/dev/ttyNIMBO7"
                                        << "18";
        QTest::newRow("serial link given") << QStringList{"--rtu", "/dev/ttyUSB1", "--unit", "9"} << 1 << "192.168.1.20"
                                           << "1503"
                                           << "/dev/ttyUSB1"
                                           << "9";
        // A unit alone names no link, so the remembered serial link stays and only its unit
        // changes.
        QTest::newRow("address given") << QStringList{"--unit", "5"} << 1 << "192.168.1.20"
                                       << "1503"
                                       << "/dev/ttyNIMBO7"
                                       << "5";
    }
    void theLastLinkIsOfferedAgain()
    {
        QFETCH(QStringList, arguments);
        {
            NimboGUI window(*qApp, 1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            ConnectionFrame& frame = *window.connectionFrame;
            // No adapter comes or goes here: a listing arriving late would replace the typed device.
            frame.com_port_thread->stop();
            // Delivers what the listing thread had already queued before it stopped, so that
            // nothing overwrites the boxes once typing begins.
            QCoreApplication::processEvents();
            // Selecting everything first makes the keys replace the old text instead of adding to
            // it. Real key events are used because setText() bypasses the line edit's validator
            // and sends no textEdited signal.
            auto retype = [](QLineEdit* edit, const QString& text) {
                edit->selectAll();
                QTest::keyClicks(edit, text);
            };
            retype(frame.ipAddressTextBox->lineEdit, "192.168.1.20");
            retype(frame.tcpPortTextBox->lineEdit, "1503");
            QComboBox* type = frame.ConnectionTypeDropDownLabel->dropDown;
            type->setFocus();
            QTest::keyClick(type, Qt::Key_Up);  // TCP to Serial
            QVERIFY(frame.PortsDropDownLabel->isVisible());
            retype(frame.PortsDropDownLabel->dropDown->lineEdit(), "/dev/ttyNIMBO7");
            retype(frame.unitTextBox->lineEdit, "42");
            // Recognisable passwords are typed only so that the search below can show that neither
            // reached the settings.
            QTest::keyClicks(frame.GUIPasswordBox->lineEdit, "Gpw123");
            QTest::keyClicks(frame.levelPasswordBox->lineEdit, "Lpw456");
            window.close();
        }
        {
            QSettings s = store();
            // Goes through all stored keys, not just the known ones, so a password saved under an
            // unexpected name is found too.
            for (const QString& key : s.allKeys()) {
                const QString value = s.value(key).toString();
                QVERIFY2(!value.contains("Gpw123") && !value.contains("Lpw456"), qPrintable(key));
            }
        }

        // The first window left the type at serial. Reset to TCP, the serial rows can pass only if
        // the type was read back from the store.
        Language::instance().current_connection_type = 2;
        NimboGUI window(*qApp, 1);
        LinkArguments link;
        // Options and values are taken in pairs: "--rtu /dev/ttyUSB1 --unit 9" is read at i = 0
        // and i = 2. For a plain start the list is empty, the loop does not run and prefill() gets
        // a link with nothing given.
        for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
            QString error;
            QVERIFY2(link.take(arguments[i], arguments[i + 1], &error), qPrintable(error));
        }
        ConnectionFrame& frame = *window.connectionFrame;
        frame.prefill(link);  // as the program's start does with its command line
        // QTEST compares with the current row's column of the given name.
        QTEST(window.langua.current_connection_type.load(), "type");
        QTEST(frame.ipAddressTextBox->lineEdit->text(), "ip");
        QTEST(frame.tcpPortTextBox->lineEdit->text(), "port");
        QTEST(frame.PortsDropDownLabel->dropDown->currentText(), "device");
        QTEST(frame.unitTextBox->lineEdit->text(), "unit");
        // The client's unit is checked apart from the box, because a remembered unit that reached
        // only the box would show one address and use another.
        QTEST(QString::number(window.client.unit()), "unit");
        QVERIFY(frame.GUIPasswordBox->lineEdit->text().isEmpty());
        QVERIFY(frame.levelPasswordBox->lineEdit->text().isEmpty());
    }

    // Stored link values the panel would refuse are not offered.
    void unusableStoredLinkIsLeftOut()
    {
        {
            // The block destroys this QSettings object, and so writes the values out, before the
            // window reads them.
            QSettings s = store();
            s.setValue("TCPPort", "8000");
            // Modbus unit addresses run from 1 to 247, so 248 is the first one beyond the range.
            // The expected 18 is the default, just as 502 is for the port.
            s.setValue("ModbusAddress", "248");
            s.setValue("IPAddress", "");
        }
        NimboGUI window(*qApp, 1);
        ConnectionFrame& frame = *window.connectionFrame;
        QCOMPARE(frame.tcpPortTextBox->lineEdit->text(), QString("502"));
        QCOMPARE(frame.unitTextBox->lineEdit->text(), QString("18"));
        QCOMPARE(frame.ipAddressTextBox->lineEdit->text(), QString());
    }

    // A window saved on a larger screen, or lying off every screen, is not restored as it was:
    // it would hang over the screen's edges with its buttons out of reach.
    void windowLargerThanTheScreenIsNotRestored_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position");
        // On the 800 x 600 test screen each row breaks the fit in its own way. The hanging one is
        // small enough, but 500 + 600 = 1100 goes past the right edge at 800.
        QTest::newRow("full-HD window") << QSize(1450, 900) << QPoint(50, 50);
        QTest::newRow("too wide") << QSize(900, 400) << QPoint(0, 0);
        QTest::newRow("too high") << QSize(600, 900) << QPoint(0, 0);
        QTest::newRow("hanging over the edge") << QSize(600, 400) << QPoint(500, 100);
        QTest::newRow("off every screen") << QSize(600, 400) << QPoint(3000, 100);
    }
    void windowLargerThanTheScreenIsNotRestored()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        {
            QSettings s = store();
            s.setValue("window size", size);
            s.setValue("window position", position);
        }
        NimboGUI window(*qApp, 1);
        // Size and position are dropped together: even where only the position is unusable, the
        // default size is expected too.
        const QRect expected = NimboGUI::defaultGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(window.size(), expected.size());
        QCOMPARE(window.pos(), expected.topLeft());
    }

    // The status box's height is the user's: set with the splitter handle above it, it is the
    // same at the next start; a height the window cannot give is not restored as it is.
    void statusBoxHeightIsRemembered()
    {
        int chosen = 0;
        {
            NimboGUI window(*qApp, 1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QWidget* status = window.statusBox();
            const int before = status->height();
            // A splitter's handle 1 lies between its first and second widget; handle 0 is always
            // hidden.
            QSplitterHandle* handle = window.statusSplitter()->handle(1);
            const QPoint grip = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, grip);
            // The status box lies below the handle, so dragging 60 pixels upwards must make it 60
            // pixels higher.
            QTest::mouseMove(handle, grip - QPoint(0, 60));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 60));
            QTRY_COMPARE(status->height(), before + 60);
            // The height is taken from the box itself, so the stored value is compared with what
            // the user really saw.
            chosen = status->height();
            window.close();
        }
        QCOMPARE(store().value("status height").toInt(), chosen);
        {
            NimboGUI window(*qApp, 1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(window.statusBox()->height(), chosen);
            window.close();
        }
        // 5000 is far more than the window has. The restored box may then take at most half of the
        // window's height, which leaves room for the tabs.
        store().setValue("status height", 5000);
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.statusBox()->height() <= window.height() / 2);
        QVERIFY(window.tabs->isVisible());
    }

    // The Output page's device information stays unfolded from one start to the next once the
    // user has unfolded it with the check box in its title.
    void unfoldedDeviceInformationIsRemembered()
    {
        {
            NimboGUI window(*qApp, 1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Opens the Output tab without a device; the device information group has to be there
            // even when nothing has been read.
            window.accept(4, true);
            OutputNumerical* page = window.outputNumerical();
            window.showPage(page);
            auto* group = page->findChild<QGroupBox*>("deviceInformationGroup");
            auto* serial = page->findChild<QLabel*>("paramValue_QuillonNimboSerialNumber");
            QVERIFY(group && serial);
            QTRY_VERIFY(group->isVisible());
            // The group is visible while a value label inside it is not: that is how the folded
            // state shows.
            QVERIFY(!serial->isVisible());
            // The check box's place depends on the style, so the style is asked for it. The option
            // has to describe the group as it is drawn, with title, check box and label;
            // QGroupBox's own function for filling it is protected, so it is filled here by hand.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
            option.features = QStyleOptionFrame::None;
            const QRect box =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, group);
            // A click in the middle of the group would miss the check box, so the centre of the
            // rectangle just computed is used.
            QTest::mouseClick(group, Qt::LeftButton, {}, box.center());
            QTRY_VERIFY(serial->isVisible());
            window.close();
        }
        QCOMPARE(store().value("device information shown").toBool(), true);
        NimboGUI window(*qApp, 1);
        // This window is never shown, so isVisible() would be false whatever was restored; the
        // page is asked for its state instead.
        QVERIFY(window.outputNumerical()->deviceInformationShown());
    }

    void unusableStoredValuesFallBack()
    {
        {
            // The size lacks its position, so neither is used. CommunicationType holds a usable 1
            // on purpose: it shows that one bad value also stops those read after it.
            QSettings s = store();
            s.setValue("window size", QSize(900, 600));  // size without a position
            s.setValue("Language", "German");            // not a whole number
            s.setValue("CommunicationType", 1);
        }
        NimboGUI window(*qApp, 1);
        const QRect expected = NimboGUI::defaultGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(window.size(), expected.size());
        QCOMPARE(window.pos(), expected.topLeft());
        QCOMPARE(window.langua.current_language.load(), 1);
        QCOMPARE(window.langua.current_connection_type.load(), 2);  // reading stopped at Language
    }

    void tabsFollowTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QList<bool>>("enabled");
        // The tabs are Login, Settings, Output, Input, Validation and Information. Input, at index
        // 3, is the only one that depends on the level: 4 and 5 open it, 0 and 3 do not.
        QTest::newRow("level 3") << 3 << true << QList<bool>{true, true, true, false, true, true};
        QTest::newRow("level 4") << 4 << true << QList<bool>{true, true, true, true, true, true};
        QTest::newRow("level 5") << 5 << true << QList<bool>{true, true, true, true, true, true};
        QTest::newRow("level 0") << 0 << true << QList<bool>{true, true, true, false, true, true};
        // Without a login the level does not count: even 5 leaves only the login tab.
        QTest::newRow("refused 222") << 222 << false << QList<bool>{true, false, false, false, false, false};
        QTest::newRow("logged out at 5") << 5 << false << QList<bool>{true, false, false, false, false, false};
    }
    void tabsFollowTheLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, loggedIn);
        QFETCH(QList<bool>, enabled);
        NimboGUI window(*qApp, 1);
        // In a new window all tabs but the first are disabled, so the false entries would hold by
        // themselves. Starting from level 5 makes accept() switch them off.
        window.accept(5, true);  // start from everything enabled
        window.accept(level, loggedIn);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(window.tabs->isTabEnabled(i), enabled[i]);
        // A successful login moves the user on to tab 1, Settings.
        if (loggedIn)
            QCOMPARE(window.tabs->currentIndex(), 1);
    }

    void validationSwitchesTheSettingsTab()
    {
        NimboGUI window(*qApp, 1);
        window.accept(3, true);
        // Only the Settings tab is affected; Output stays open during the lock. startValidation's
        // callers see the same state from a real run.
        window.activate_tabs(false);
        QVERIFY(!window.tabs->isTabEnabled(1));
        QVERIFY(window.tabs->isTabEnabled(2));
        window.activate_tabs(true);
        QVERIFY(window.tabs->isTabEnabled(1));
    }

    // A window whose validation run lasts 20 counted seconds of 20 ms; its file goes to `path`.
    static SessionDurations shortValidation()
    {
        // 20 x 20 ms makes a run of about 0.4 s, so the 30 s wait used for its end leaves plenty
        // of room. Fields not set here keep their defaults.
        SessionDurations durations;
        durations.validation.duration = 20;
        durations.validation.recordingThreshold = 5;
        durations.validation.progressPeriod = 20ms;
        return durations;
    }
    static void startValidation(NimboGUI& window, const QString& path)
    {
        Validation* page = window.validation();
        // Replaces the file dialog, which would wait for a user. The path is captured by value
        // because the chooser is kept by the page after this function has returned.
        page->setFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
        // Only the check boxes directly inside the checklist group are ticked; others on the page
        // stay as they are. They come before the click because the run is started with a complete
        // checklist.
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->parentWidget()->objectName() == "validationChecklistGroup")
                box->setChecked(true);
        // The button is found by its translated label, so the language must still be the one the
        // page was labelled in. A missing or disabled button goes unnoticed here, which is why the
        // callers check running() themselves.
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == Language::instance().translate("StartValidation"))
                button->click();
    }

    void validationRunLocksTheSettingsTab()
    {
        NimboGUI window(*qApp, 1, shortValidation());
        window.accept(3, true);
        startValidation(window, configDir.filePath("tab.csv"));
        QVERIFY(window.validation()->running());
        QVERIFY(!window.tabs->isTabEnabled(1));
        QVERIFY(window.tabs->isTabEnabled(2));
        // No client is connected in this test: the run starts and ends by its own clock, and its
        // end must release the tab.
        QTRY_VERIFY_WITH_TIMEOUT(!window.validation()->running(), 30000);
        QVERIFY(window.tabs->isTabEnabled(1));
    }

    // Closing the tool during a run: the device stops its validation output before the link
    // goes, and the logging that was lent to the run is given back.
    void closeDuringValidationSwitchesTheOutputOff()
    {
        std::string error;
        // Declared before the window, so it is destroyed after it: the device is still there while
        // the window closes its link.
        auto sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        SessionDurations durations = shortValidation();
        durations.validation.duration = 100000;  // outlasts the test
        NimboGUI window(*qApp, 1, durations);
        Client& client = window.client;
        // accept() only tells the window about a level; the link and the device password are set
        // on the client by hand just below.
        window.accept(3, true);
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        client.set_Nimbo_password(testsupport::level5());
        // File, granularity 60 and format false stand for the user's own logging. The run borrows
        // the logging for its own file, so these must be back unchanged after the close.
        const QString kept = configDir.filePath("kept.csv");
        client.set_log_file_name(kept);
        client.set_log_granularity(60);
        client.set_log_format(false);
        client.set_is_logging(true);
        startValidation(window, configDir.filePath("closed.csv"));
        QVERIFY(window.validation()->running());
        // Register 104 reads 1 while the validation output is on and 0 once it is off.
        QCOMPARE(sim->holdingRegister(104), uint16_t(1));
        window.close();
        // The link is gone after close(), so a 0 in the simulator must have got there before the
        // disconnect.
        QCOMPARE(sim->holdingRegister(104), uint16_t(0));
        // The register alone does not tell how it became 0; the log shows that a single 0 was
        // written to address 104.
        bool switchedOff = false;
        for (const auto& record : sim->writeLog())
            switchedOff = switchedOff || (record.address == 104 && record.values == std::vector<uint16_t>{0});
        QVERIFY(switchedOff);
        QCOMPARE(client.get_log_file_name(), std::optional<QString>(kept));
        QCOMPARE(client.get_log_granularity(), 60);
        QVERIFY(!client.get_log_format());
        QVERIFY(!client.get_validation_running());
        QVERIFY(!client.connected());
        client.set_is_logging(false);
        client.set_log_format(true);
        client.set_log_granularity(1);
    }

    // Closing the tool while the 4-20 mA output test runs: the test is stopped while the link is
    // still open, or the loop would stay at the test current with nobody to end it.
    void closeDuringAnOutputTestStopsIt()
    {
        std::string error;
        auto sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        NimboGUI window(*qApp, 1);
        Client& client = window.client;
        window.accept(5, true);
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        client.set_Nimbo_password(testsupport::level5());
        AnalogCalib* panel = window.menu()->setupFrame->calibrationPanel();
        panel->overrideDACButton->click();
        // Register 32 reads 1 while the output test runs. As with the validation output, the 0
        // after the close can only have come over the link before it was shut.
        QCOMPARE(sim->holdingRegister(32), uint16_t(1));
        window.close();
        QCOMPARE(sim->holdingRegister(32), uint16_t(0));
        QVERIFY(!client.connected());
    }

    // Every logout ends a validation run, with the link still open where it is: the device leaves
    // its validation output inside a password window, the client's logging is given back and the
    // page says the run ended early. The file keeps its rows, and nothing of the run comes back
    // with the next login.
    void logoutEndsTheValidationRun_data()
    {
        // `reason` is a translation keyword, not the text itself, and `linkStays` selects whether
        // the writes made at logout can be checked: over a closed connection none arrive.
        QTest::addColumn<QString>("cause");  // "user", or the simulator command that brings the logout
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("linkStays");
        QTest::newRow("the user") << "user"
                                  << "InfoLogoutUser" << true;
        QTest::newRow("stale data") << "exception 0 on"
                                    << "ErrStaleData" << true;
        QTest::newRow("another device") << "serial 7654321"
                                        << "ErrWrongNimbo" << true;
        QTest::newRow("lost link") << "close"
                                   << "ErrLostTCPPort" << false;
    }
    void logoutEndsTheValidationRun()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        QFETCH(bool, linkStays);
        const auto text = [](const char* keyword) { return Language::instance().translate(keyword); };
        std::string error;
        // The port goes through the login panel here, which does not take every port, as the
        // stored 8000 in unusableStoredLinkIsLeftOut shows. Hence a port from the panel's range
        // instead of an ephemeral one.
        auto sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
        SessionDurations durations = testsupport::liveSessionDurations();
        durations.polling.maxStalePolls = 5;
        durations.validation.duration = 1000;  // 50 s: the run outlasts the test
        durations.validation.recordingThreshold = 5;
        durations.validation.progressPeriod = 50ms;
        NimboGUI window(*qApp, 1, durations);
        window.show();
        Client& client = window.client;
        const QString file = configDir.filePath(QString("validation %1.csv").arg(QTest::currentDataTag()));
        // The file is named after the data row, and removed first so that rows of an earlier run
        // are not counted as this one's.
        QFile::remove(file);
        const QString kept = configDir.filePath("kept.csv");
        testsupport::loginThroughPanel(window, sim->tcpPort(), "LEVEL5");
        // The login runs asynchronously; the Validation tab becoming enabled is the sign that it
        // has succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(4), 10000);
        // Set after the login and before the run, these are the user's logging settings that the
        // logout has to bring back.
        client.set_log_file_name(kept);
        client.set_log_format(false);
        client.set_log_granularity(60);

        Validation* page = window.validation();
        page->setFileChooser([file](QWidget*, const QString&, const QString&) { return file; });
        // The spy must exist before the run starts, so that it records the lock at the start and
        // the release at the end.
        QSignalSpy runs(page, &Validation::validationSignal);
        // Clicks near the left end, where the box itself is drawn, instead of in the middle of a
        // wide widget: at a height of 20 the point is (10, 10).
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->parentWidget()->objectName() == "validationChecklistGroup")
                QVERIFY(testsupport::clickAsUser(box, QPoint(box->height() / 2, box->height() / 2)));
        QVERIFY(page->allChecked());
        QVERIFY(testsupport::clickAsUser(page->findChild<QPushButton*>("startValidationButton")));
        QVERIFY(page->running());
        QVERIFY(!window.tabs->isTabEnabled(1));
        QCOMPARE(sim->holdingRegister(104), uint16_t(1));
        // Two rows must be in the file before the logout, otherwise "the file keeps its rows"
        // would hold for an empty file.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logDataLines(file).size() >= 2, 30000);

        // Forgets the writes of the login and the start of the run, so the search below sees only
        // those made from the logout on.
        sim->clearWriteLog();
        // The login button doubles as the logout button while a session is open.
        if (cause == "user")
            QVERIFY(testsupport::clickAsUser(window.connectionFrame->loginButton));
        else
            QVERIFY(sim->command(cause.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.connectionFrame->login_OK, 30000);
        // The stale-data text gives its counts; said once, above the button.
        const QString said = window.connectionFrame->NimboErrorMessageField->text();
        QVERIFY2(testsupport::placeholderPattern(text(reason.toLatin1().constData())).match(said).hasMatch(),
                 qPrintable(said));
        QCOMPARE(window.loginpage->loginInfoLabel->text(), text("InfoNotLogin"));

        QVERIFY(!page->running());
        QCOMPARE(runs.last()[0].toBool(), true);  // the Settings tab's lock is released
        // The text names the file, so the expected label is built by filling the same placeholder.
        const QString early = PlaceholderText::fill(text("ValidationEndedEarly"), {file});
        QCOMPARE(page->findChild<QLabel*>("validationResultLabel")->text(), early);
        QCOMPARE(client.get_log_file_name(), std::optional<QString>(kept));
        QCOMPARE(client.get_log_granularity(), 60);
        QVERIFY(!client.get_log_format());
        QVERIFY(!client.get_validation_running());
        // With the link lost, the device cannot be told anything; its output is checked after the
        // next login instead.
        if (linkStays) {
            QCOMPARE(sim->holdingRegister(104), uint16_t(0));
            const auto log = sim->writeLog();
            const auto off = std::find_if(log.begin(), log.end(), [](const auto& record) {
                return record.address == 104 && record.values == std::vector<uint16_t>{0};
            });
            // The neighbours on both sides are read next, so the record must be neither the first
            // nor the last. The order of the conditions matters: off + 1 may be formed only once
            // off is known not to be the end.
            QVERIFY(off != log.end() && off != log.begin() && off + 1 != log.end());
            QVERIFY(off->accepted);
            // Only the write directly before counts: the password must be in force at the moment
            // the output is switched off.
            QCOMPARE((off - 1)->address, 100);
            // Two characters go into each register, the first in the low byte: 0x454c is 0x4c 'L'
            // and 0x45 'E', then 0x4556 gives "VE" and 0x354c gives "L5".
            QCOMPARE((off - 1)->values, std::vector<uint16_t>({0x454c, 0x4556, 0x354c}));  // "LEVEL5"
            QCOMPARE((off + 1)->address, 100);
            // Directly after the switch-off the same three registers are overwritten with zeros,
            // which ends the password window.
            QCOMPARE((off + 1)->values, std::vector<uint16_t>(3, 0));
        }
        QTextEdit* console = window.console();
        // Console lines arrive through the GUI thread's event loop, so they may come later than
        // the label's text.
        QTRY_VERIFY(console->toPlainText().contains(said));
        QTRY_VERIFY(console->toPlainText().contains(early));
        // Kept as a snapshot: after the next login the file must still hold exactly these rows.
        const QStringList recorded = testsupport::logDataLines(file);
        QVERIFY(!recorded.isEmpty());
        for (const QString& row : recorded)
            QVERIFY2(row.split(',').size() == 20, qPrintable(row));  // the validation value set

        // The simulator would go on answering with the exception, and the new login needs real
        // data.
        if (cause == "exception 0 on")
            QVERIFY(sim->command("exception 0 off"));
        testsupport::loginThroughPanel(window, sim->tcpPort(), "LEVEL5");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(1), 10000);
        // A lost link could not switch the validation output off: the new login does.
        QCOMPARE(sim->holdingRegister(104), uint16_t(0));
        // Waiting for further requests instead of a fixed time gives a leftover run real polls in
        // which it could start recording again.
        const long long polled = sim->requestsReceived();
        QTRY_VERIFY_WITH_TIMEOUT(sim->requestsReceived() >= polled + 40, 30000);  // ten polls or more
        QVERIFY(!page->running());
        QCOMPARE(testsupport::logDataLines(file), recorded);
        const QString finished = PlaceholderText::fill(text("ValidationFinished"), {file});
        // The ended run must not report itself as finished later on, when its planned duration
        // would be over.
        QVERIFY(!console->toPlainText().contains(finished));
        QCOMPARE(page->findChild<QLabel*>("validationResultLabel")->text(), early);
        QVERIFY(!client.get_validation_running());
        client.set_log_file_name(std::nullopt);
        client.set_log_format(true);
        client.set_log_granularity(1);
        client.end_session();
    }

    void anotherDeviceLogsOut()
    {
        NimboGUI window(*qApp, 1);
        window.accept(4, true);
        // The logged-in state is set by hand, as no device takes part; checking_ID() is then
        // called directly with its two possible outcomes.
        window.connectionFrame->login_OK = true;
        window.checking_ID(true);
        QVERIFY(window.tabs->isTabEnabled(2));
        // The wrong device must undo the whole login: tabs, flag, button label and link, with the
        // reason shown in the panel.
        window.checking_ID(false);
        for (int i = 1; i < 6; ++i)
            QVERIFY(!window.tabs->isTabEnabled(i));
        QVERIFY(!window.connectionFrame->login_OK);
        QCOMPARE(window.connectionFrame->NimboErrorMessageField->text(),
                 Language::instance().translate("ErrWrongNimbo"));
        QCOMPARE(window.connectionFrame->loginButton->text(), Language::instance().translate("Login"));
        QVERIFY(!window.client.connected());
    }

    void rememberedPasswordsArriveWithoutHoldingTheWindow()
    {
        if (!storePasswords({"abc123", "LEVEL0"}))
            QSKIP("No Secret Service in this session; run the suite through scripts/with-keyring.sh");
        NimboGUI window(*qApp, 1);
        QLineEdit* gui = window.connectionFrame->GUIPasswordBox->lineEdit;
        QLineEdit* level = window.connectionFrame->levelPasswordBox->lineEdit;
        // The window is there before the store has answered...
        QVERIFY(gui->text().isEmpty());
        // No event loop has run since the constructor, so an answer fetched in the background
        // cannot have arrived yet. Passwords found here would mean that the constructor waited for
        // the store.
        QCOMPARE(window.client.get_raw_passwords().gui, QString());
        // ...and its answer fills the boxes.
        QTRY_COMPARE_WITH_TIMEOUT(gui->text(), QString("abc123"), 30000);
        QCOMPARE(level->text(), QString("LEVEL0"));
        QCOMPARE(window.client.get_raw_passwords().gui, QString("abc123"));
        QCOMPARE(window.client.get_raw_passwords().level0, QString("LEVEL0"));
        QVERIFY(storePasswords({}));
    }

    void aShownWindowAsksTheStoreAfterItsFirstPaint()
    {
        if (!storePasswords({"abc123", "LEVEL0"}))
            QSKIP("No Secret Service in this session; run the suite through scripts/with-keyring.sh");
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The test above never shows its window; this one makes sure that the request also goes
        // out when a first paint comes in between.
        QTRY_COMPARE_WITH_TIMEOUT(window.connectionFrame->GUIPasswordBox->lineEdit->text(), QString("abc123"), 30000);
        QVERIFY(storePasswords({}));
    }

    void typedPasswordsOutliveTheStoresAnswer()
    {
        if (!storePasswords({"abc123", "LEVEL0"}))
            QSKIP("No Secret Service in this session; run the suite through scripts/with-keyring.sh");
        NimboGUI window(*qApp, 1);
        QLineEdit* gui = window.connectionFrame->GUIPasswordBox->lineEdit;
        QLineEdit* level = window.connectionFrame->levelPasswordBox->lineEdit;
        // Typed before the event loop runs, and so before the store's answer can be delivered.
        QTest::keyClicks(gui, "typed1");
        // The client takes the stored pair even though the box does not, which makes it the sign
        // that the answer has arrived. Only after that does the unchanged box prove anything.
        QTRY_COMPARE_WITH_TIMEOUT(window.client.get_raw_passwords().gui, QString("abc123"), 30000);
        QCOMPARE(gui->text(), QString("typed1"));
        // The level box stays empty although nothing was typed there: the stored pair is not mixed
        // with a typed password.
        QVERIFY(level->text().isEmpty());
        QVERIFY(storePasswords({}));
    }

    void passwordsOfALoginAreKeptAtClose()
    {
        if (!storePasswords({"abc123", "LEVEL0"}))
            QSKIP("No Secret Service in this session; run the suite through scripts/with-keyring.sh");
        {
            SessionDurations durations;
            durations.credentialWriteBound = 30s;  // a busy machine must not lose the write here
            NimboGUI window(*qApp, 1, durations);
            // The stored pair must have arrived first; coming later, it could replace the new
            // passwords set on the next line.
            QTRY_COMPARE_WITH_TIMEOUT(window.client.get_raw_passwords().gui, QString("abc123"), 30000);
            window.client.set_raw_passwords("newgui", "NEWLVL");  // a level-0 login
            window.close();
        }
        // load() is handed a settings file of its own, apart from the window's store, so the
        // passwords found are those in the keyring.
        QSettings settings(configDir.filePath("after-close.ini"), QSettings::IniFormat);
        const auto kept = CredentialStore(NimboGUI::settingsApplication(1)).load(settings, 30s);
        QCOMPARE(kept.gui, QString("newgui"));
        QCOMPARE(kept.level0, QString("NEWLVL"));
        QVERIFY(storePasswords({}));
    }

    void closeWithALockedKeyringDoesNotWaitForIt_data()
    {
        QTest::addColumn<bool>("unanswered");
        // Two ways for a locked keyring to refuse: the prompt fails at once, or it stays open
        // without an answer. The second needs a display to show it, hence the extra Xvfb
        // condition.
        QTest::newRow("unlock prompt fails") << false;
        QTest::newRow("unlock prompt nobody answers") << true;
    }
    void closeWithALockedKeyringDoesNotWaitForIt()
    {
        QFETCH(bool, unanswered);
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()
            || QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
            QSKIP("dbus-run-session and gnome-keyring-daemon are needed for a locked keyring");
        if (unanswered && QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is needed to show the unlock prompt that nobody answers");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // main() looks for this variable and value, and then runs closeWithLockedStore() instead
        // of the suite.
        env.insert("NIMBO_TEST_CHILD", "locked-close");
        if (unanswered)
            env.insert("NIMBO_UNANSWERED_PROMPT", "1");
        child.setProcessEnvironment(env);
        // The child gets a D-Bus session of its own, so the locked keyring is not the one of the
        // user's session. The script is handed the path of this same executable to run.
        child.start("dbus-run-session", {"--", "bash", QString(NIMBO_SOURCE_DIR) + "/tests/app/with-locked-keyring.sh",
                                         QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(180000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // The child returns 0 whatever it measured, so this shows only that it ran to its end; the
        // findings are in the report line.
        QCOMPARE(child.exitCode(), 0);
        // Searched for anywhere in the output, since other warnings may share standard error with
        // the report.
        const QRegularExpressionMatch report = QRegularExpression("close_ms=(\\d+) said=(\\d)").match(err);
        QVERIFY2(report.hasMatch(), qPrintable(err));
        // The close returns and says so; how quickly is the benchmark's business, not this test's.
        QVERIFY2(report.captured(2) == "1", qPrintable(err));
        // A wide bound that only tells a close that returns from one that hangs until somebody
        // answers the prompt.
        QVERIFY2(report.captured(1).toInt() < 20000, qPrintable(err));
        qInfo("close with a locked keyring took %s ms", qPrintable(report.captured(1)));
    }

    void windowImagesAreRenderedOnce()
    {
        // The test mode set in initTestCase() moves this location away from the user's own cache,
        // so it can be deleted. The folder must be gone, or images of an earlier run would stand
        // in for freshly rendered ones.
        QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
        QVERIFY(cache.removeRecursively());
        QImage first;
        {
            NimboGUI window(*qApp, 1);
            // Copied as an image, because the label goes with the window at the end of this block.
            first = window.loginpage->logoLabel->pixmap().toImage();
            // The icon and the output page come once the window is up.
            QTRY_VERIFY_WITH_TIMEOUT(!window.windowIcon().isNull(), 30000);
        }
        QVERIFY(!first.isNull());
        // The window icon, the blank image, the logo, the device picture and the output page's short
        // logo, rendered once and kept.
        QCOMPARE(cache.entryList({"*.png"}, QDir::Files).size(), 5);
        NimboGUI again(*qApp, 1);
        // Images with different pixel formats do not compare equal, and one read back from a PNG
        // file may have another format than the rendered one; converting it leaves only the
        // picture to compare.
        QCOMPARE(again.loginpage->logoLabel->pixmap().toImage().convertToFormat(first.format()), first);
        QTRY_VERIFY_WITH_TIMEOUT(!again.windowIcon().isNull(), 30000);  // set once the first paint is done
    }

    // The first paint shows the login page alone; the other five pages take their tabs' places
    // right after it, with the titles and disabled states the stand-ins had.
    void theOtherPagesFollowTheFirstPaint()
    {
        NimboGUI window(*qApp, 1);
        window.show();
        QVERIFY(!qobject_cast<Menu*>(window.tabPage(1)));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Menu*>(window.tabPage(1)), 30000);
        // The list is in tab order and is compared index by index with the titles below, so the
        // two must be kept in step.
        const QList<QWidget*> pages = {window.loginpage,   window.menu(),       window.outputNumerical(),
                                       window.inputPage(), window.validation(), window.infopage()};
        const QStringList titles = {"Login", "Settings", "Output", "Input", "Validation", "Information"};
        QCOMPARE(window.tabs->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(window.tabPage(i), pages[i]);
            QCOMPARE(window.tabs->tabText(i), Language::instance().translate(titles[i]));
            QCOMPARE(window.tabs->isTabEnabled(i), i == 0);
        }
        QCOMPARE(window.tabs->currentIndex(), 0);
        // The console takes the process's output once the pages are there.
        std::cout << "console after the first paint" << std::endl;
        QTRY_VERIFY_WITH_TIMEOUT(window.console()->toPlainText().contains("console after the first paint"), 30000);
    }

    // A login that starts before the pages exist (a click right after the window shows) builds them
    // first: its outcome goes to every page.
    void aLoginBuildsThePagesBeforeItStarts()
    {
        NimboGUI window(*qApp, 1);
        QVERIFY(!qobject_cast<Menu*>(window.tabPage(1)));
        // click() runs the connected slots before it returns. The pages are checked straight after
        // it, without waiting, so they must have been built within the click itself.
        window.connectionFrame->loginButton->click();
        QVERIFY(qobject_cast<Menu*>(window.tabPage(1)));
        // Tabs 1 and 5 are the first and the last of the late pages.
        QVERIFY(qobject_cast<InfoPage*>(window.tabPage(5)));
    }

    void languageRefreshRetitles()
    {
        NimboGUI window(*qApp, 1);
        window.langua.current_language = 2;
        // Changing the language alone leaves the window as it is; this call passes the new texts
        // on to the tabs, the title and the pages.
        window.update_text();
        QCOMPARE(window.tabs->tabText(1), Language::instance().translate("Settings"));
        QCOMPARE(window.windowTitle(), Language::instance().translate("InterfaceTitle"));
        QCOMPARE(window.tabPage(3), window.inputPage());
        QCOMPARE(testsupport::named<QPushButton>(window.inputPage(), "applyButton")->text(),
                 Language::instance().translate("Apply"));
        QCOMPARE(window.tabPage(5), window.infopage());
        QCOMPARE(window.infopage()->descLabels2->descLabels[0]->text(),
                 Language::instance().translate("InfoStandards1"));
        // The figure is chosen by language as well: language 2 must show the file with the "de"
        // suffix.
        QCOMPARE(window.infopage()->figureShown, QString("info_figure_de.svg"));
        window.langua.current_language = 1;
    }
};

int main(int argc, char** argv)
{
    // Decided before anything else is created, because a process can have only one QApplication
    // and the child mode builds its own.
    if (qgetenv("NIMBO_TEST_CHILD") == "locked-close")
        return closeWithLockedStore(argc, argv);
    QApplication app(argc, argv);
    TestMainWindow test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "test_main_window.moc"
