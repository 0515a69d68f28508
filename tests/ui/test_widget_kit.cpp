#include "COMPortThread.h"
#include "Client.h"
#include "ClientTestAccess.h"
#include "DebugWindow.h"
#include "DropDownLabel.h"
#include "InfoLabel.h"
#include "KitResources.h"
#include "LayoutCheck.h"
#include "LineLabel.h"
#include "NotificationLabel.h"
#include "PasswordEdit.h"
#include "RecordingController.h"
#include "RenderedImage.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <atomic>
#include <mutex>

namespace {
// Who the field reports to: nobody, the form itself, or a panel whose own controller is the form.
enum Controller { None, Form, Panel };

const QString framedStyle =
    "QLabel { font-size: 8pt;} QGroupBox { border: 0.5px solid grey; border-radius: 0px; margin-top: 0px; "
    "margin-bottom: 0px; padding-top: 6px;padding-bottom: 6px } QGroupBox::title {top:-18 ex;left: 10px;}";

QColor iconColour(const QAction* action) { return action->icon().pixmap(QSize(24, 24)).toImage().pixelColor(12, 12); }

QString accessibleText(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(kind) : QString("<no interface>");
}

// Stands in for the system's port list, which a test cannot change: no adapter can be plugged.
class PortTable {
public:
    void set(const ComPortList& ports)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ports_ = ports;
    }
    ComPortList list()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++listings_;
        return ports_;
    }
    int listings()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return listings_;
    }

private:
    std::mutex mutex_;
    ComPortList ports_;
    int listings_ = 0;
};

// The watch's reports, received on the test's thread as the panel receives them.
struct PortReports : QObject {
    explicit PortReports(COMPortThread& watch)
    {
        connect(&watch, &COMPortThread::COM_signal, this, [this, &watch] { lists.append(watch.reportedPorts()); });
    }
    QList<ComPortList> lists;
};

const ComPortList onePort = {{"ttyUSB0", "FT232R USB UART"}};
const ComPortList twoPorts = {{"ttyUSB0", "FT232R USB UART"}, {"ttyACM0", "CDC adapter"}};
}  // namespace

class TestWidgetKit : public QObject {
    Q_OBJECT
    KitResources resources;
    RecordingController form{true};
    RecordingController panel{false, &form};

    FormController* controller(int kind) { return kind == Form ? &form : kind == Panel ? &panel : nullptr; }

private slots:
    void initTestCase()
    {
        QVERIFY(resources.prepare());
        QVERIFY(Language::instance().loaded());
    }
    void init()
    {
        form.ableCalls.clear();
        form.analogCalls.clear();
        panel.ableCalls.clear();
        panel.analogCalls.clear();
        Language::instance().current_language = 1;
    }

    void wheelNeverChangesSelection_data()
    {
        QTest::addColumn<bool>("config");
        QTest::newRow("framed") << true;
        QTest::newRow("plain") << false;
    }
    void wheelNeverChangesSelection()
    {
        QFETCH(bool, config);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* field = new DropDownLabel("Units", {"a", "b", "c"}, &form, config);
        auto* ordinary = new QComboBox;  // shows that the same wheel turn moves a normal combo
        ordinary->addItems({"a", "b", "c"});
        layout->addWidget(field);
        layout->addWidget(ordinary);
        field->dropDown->setCurrentIndex(1);
        ordinary->setCurrentIndex(1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        bool ordinaryMoved = false;
        for (int delta : {-120, 120}) {
            for (QComboBox* combo : {static_cast<QComboBox*>(field->dropDown), ordinary}) {
                const QPointF at = combo->rect().center();
                QWheelEvent wheel(at, combo->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(combo, &wheel);
                if (combo == field->dropDown)
                    QVERIFY(wheel.isAccepted());  // not handed on to the page around it
            }
            QCOMPARE(field->dropDown->currentIndex(), 1);
            ordinaryMoved = ordinaryMoved || ordinary->currentIndex() != 1;
            ordinary->setCurrentIndex(1);
        }
        QVERIFY(ordinaryMoved);
        QVERIFY(form.ableCalls.empty());
    }

    void pressingAnItem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("row");  // index 1 is the current item
        QTest::addColumn<std::vector<bool>>("formAble");
        QTest::addColumn<std::vector<bool>>("analog");
        QTest::newRow("no controller") << int(None) << "Units" << 1 << std::vector<bool>{} << std::vector<bool>{};
        QTest::newRow("form: the current item still enables Apply")
            << int(Form) << "Units" << 1 << std::vector<bool>{true} << std::vector<bool>{};
        QTest::newRow("form: another item")
            << int(Form) << "Units" << 2 << std::vector<bool>{true} << std::vector<bool>{};
        QTest::newRow("panel reports to its form")
            << int(Panel) << "Units" << 1 << std::vector<bool>{true} << std::vector<bool>{};
        QTest::newRow("range Manual enables min and max")
            << int(Panel) << "Output range" << 1 << std::vector<bool>{true} << std::vector<bool>{true};
        QTest::newRow("range Default disables min and max")
            << int(Panel) << "Output range" << 0 << std::vector<bool>{true} << std::vector<bool>{false};
        QTest::newRow("range other item leaves them")
            << int(Panel) << "Output range" << 2 << std::vector<bool>{true} << std::vector<bool>{};
        QTest::newRow("Manual under another title")
            << int(Panel) << "Units" << 1 << std::vector<bool>{true} << std::vector<bool>{};
    }
    void pressingAnItem()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, row);
        QFETCH(std::vector<bool>, formAble);
        QFETCH(std::vector<bool>, analog);

        QWidget page;
        auto* field = new DropDownLabel(title, {"Default", "Manual", "Other"}, controller(kind), kind == Form);
        (new QVBoxLayout(&page))->addWidget(field);
        field->dropDown->setCurrentIndex(1);
        QSignalSpy changed(field->dropDown, &QComboBox::currentIndexChanged);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        field->dropDown->showPopup();
        QAbstractItemView* view = field->dropDown->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(field->dropDown->currentIndex(), row);
        QCOMPARE(changed.count(), row == 1 ? 0 : 1);  // the current item gives no selection signal
        QCOMPARE(form.ableCalls, formAble);
        QVERIFY(panel.ableCalls.empty());
        QCOMPARE(panel.analogCalls, analog);
    }

    void typingEnablesApplySetTextDoesNot_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::vector<bool>>("formAble");
        QTest::newRow("form") << int(Form) << std::vector<bool>{true, true};
        QTest::newRow("panel: nothing") << int(Panel) << std::vector<bool>{};
        QTest::newRow("no controller") << int(None) << std::vector<bool>{};
    }
    void typingEnablesApplySetTextDoesNot()
    {
        QFETCH(int, kind);
        QFETCH(std::vector<bool>, formAble);
        LineLabel field("Modbus address", "18", true, controller(kind));
        QCOMPARE(field.lineEdit->text(), QString("18"));
        field.lineEdit->setText("20");
        QVERIFY(form.ableCalls.empty());
        QTest::keyClicks(field.lineEdit, "57");
        QCOMPARE(field.lineEdit->text(), QString("2057"));
        QCOMPARE(form.ableCalls, formAble);  // one call per typed character
        QVERIFY(panel.ableCalls.empty());
    }

    void framedAndPlainLayouts_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("info");
        QTest::newRow("framed with icon") << true << true;
        QTest::newRow("framed") << true << false;
        QTest::newRow("plain with icon") << false << true;
        QTest::newRow("plain") << false << false;
    }
    void framedAndPlainLayouts()
    {
        QFETCH(bool, config);
        QFETCH(bool, info);
        QLabel* footer = new QLabel("footer");
        DropDownLabel dropDown("Units", {"a"}, nullptr, config, info, "InfoUnit");
        LineLabel line("Modbus address", "18", config, nullptr, false, info, "InfoUnit", 200, footer);
        for (QWidget* field : {static_cast<QWidget*>(&dropDown), static_cast<QWidget*>(&line)}) {
            auto* group = field->findChild<QGroupBox*>("group");
            QCOMPARE(group != nullptr, config);
            if (config) {
                QCOMPARE(group->styleSheet(), framedStyle);
                QVERIFY(group->title().isEmpty());
                auto* grid = qobject_cast<QGridLayout*>(group->layout());
                QVERIFY(grid);
                QCOMPARE(grid->contentsMargins(), QMargins(5, 0, 5, 0));
                QCOMPARE(grid->verticalSpacing(), 0);
            }
            QCOMPARE(field->findChild<InfoLabel*>() != nullptr, info);
            QCOMPARE(field->findChild<QLabel*>("label")->font().family(), QString("Century Gothic"));
        }
        QCOMPARE(dropDown.dropDown->font().family(), QString("Century Gothic"));
        QCOMPARE(line.lineEdit->font().family(), QString("Century Gothic"));
        QVERIFY(line.isAncestorOf(footer));
    }

    void passwordLine()
    {
        LineLabel field("Level password", "123456", false, &form, true);
        auto* edit = qobject_cast<PasswordEdit*>(field.lineEdit);
        QVERIFY(edit);
        field.show();
        QVERIFY(edit->text().isEmpty());  // a given text is never put in a password line
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!edit->passwordShown());
        QAction* action = edit->visibilityAction();
        QVERIFY(action);
        QCOMPARE(iconColour(action), KitResources::eyeColour);

        auto* button = edit->findChild<QToolButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(edit->passwordShown());
        QVERIFY(action->isChecked());
        QCOMPARE(iconColour(action), KitResources::crossedEyeColour);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!edit->passwordShown());
        QCOMPARE(iconColour(action), KitResources::eyeColour);

        PasswordEdit hiddenOnly(false);
        QCOMPARE(hiddenOnly.echoMode(), QLineEdit::Password);
        QVERIFY(hiddenOnly.actions().isEmpty());
    }

    void notificationLabelOnlyChangesWhileConnected()
    {
        Client client;
        QVERIFY(!client.connected());
        NotificationLabel label(client, "not shown");
        QVERIFY(label.text().isEmpty());
        label.setText("ignored");
        QVERIFY(label.text().isEmpty());

        ClientTestAccess::set_connected(client, true);
        label.setText("BOOSTING 12 s");
        QCOMPARE(label.text(), QString("BOOSTING 12 s"));
        ClientTestAccess::set_connected(client, false);
        label.setText("late");
        // Through the meta-object too, as a queued update from a worker thread arrives.
        QMetaObject::invokeMethod(&label, "setText", Q_ARG(QString, "late too"));
        QCOMPARE(label.text(), QString("BOOSTING 12 s"));
    }

    void accessibility()
    {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* dropDown = new DropDownLabel("Units", {"MJ/m³", "KWh/m³"}, &form, true, true, "InfoUnit");
        auto* line = new LineLabel("Modbus address", "18", false, &form, false, true, "InfoSetModbus");
        auto* password = new LineLabel("Level password", {}, true, nullptr, true);
        layout->addWidget(dropDown);
        layout->addWidget(line);
        layout->addWidget(password);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QCOMPARE(dropDown->label->buddy(), dropDown->dropDown);
        QCOMPARE(line->label->buddy(), line->lineEdit);
        QCOMPARE(password->label->buddy(), password->lineEdit);
        QCOMPARE(dropDown->dropDown->objectName(), QString("dropDown"));
        QCOMPARE(line->lineEdit->objectName(), QString("lineEdit"));

        // Found by the visible title; a combo's name is its current text, its description the title.
        QCOMPARE(accessibleText(line->lineEdit, QAccessible::Name), QString("Modbus address"));
        QCOMPARE(accessibleText(password->lineEdit, QAccessible::Name), QString("Level password"));
        QCOMPARE(accessibleText(dropDown->dropDown, QAccessible::Description), QString("Units"));
        // Labels keep their text readable.
        QVERIFY(dropDown->label->accessibleName().isEmpty());
        QCOMPARE(accessibleText(dropDown->label, QAccessible::Name), QString("Units"));
        // Nothing visible to read: stable names.
        QCOMPARE(accessibleText(dropDown->info_label, QAccessible::Name), QString("InfoUnit"));
        QCOMPARE(accessibleText(line->info_label, QAccessible::Name), QString("InfoSetModbus"));
        auto* eye = password->lineEdit->findChild<QToolButton*>();
        QVERIFY(eye);
        QCOMPARE(accessibleText(eye, QAccessible::Name), QString("Show password"));
    }

    void infoIconOpensHelpText_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("left button") << "InfoUnit" << Qt::LeftButton << "Unit system of all values, in one choice";
        QTest::newRow("right button") << "InfoUnit" << Qt::RightButton << "Unit system of all values, in one choice";
        QTest::newRow("keyword not in the table") << "InfoMissing" << Qt::LeftButton << "E!InfoMissing";
    }
    void infoIconOpensHelpText()
    {
        QFETCH(QString, keyword);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, text);
        InfoLabel info(keyword);
        info.show();
        QCOMPARE(info.size(), QSize(20, 20));
        // The information icon is missing from the test folder: no picture, nothing else.
        QVERIFY(info.findChild<QLabel*>("icon")->pixmap().isNull());

        QString shown;
        QWidget* parent = nullptr;
        bool frameless = false;
        QString family;
        QString style;
        QMessageBox::StandardButtons buttons;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            closer.stop();
            shown = box->text();
            parent = box->parentWidget();
            frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
            family = box->font().family();
            style = box->styleSheet();
            buttons = box->standardButtons();
            box->button(QMessageBox::Close)->click();
        });
        closer.start(10);
        QTest::mousePress(&info, button);  // returns once the box is closed

        QCOMPARE(shown, text);
        QCOMPARE(parent, &info);
        QVERIFY(frameless);
        QCOMPARE(family, QString("Century Gothic"));
        QCOMPARE(style, QString("QLabel{font-size: 8pt;}"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    }

    void portWatchReportsItsFirstListing()
    {
        PortTable table;
        table.set(onePort);
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QVERIFY(watch.watching());
        QTRY_COMPARE(reports.lists.size(), 1);
        QCOMPARE(reports.lists[0], onePort);
        watch.stop();
        QVERIFY(!watch.watching());
        QVERIFY(!watch.isRunning());
    }

    void portWatchStaysQuietWithoutPorts()
    {
        PortTable table;
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QTRY_COMPARE(table.listings(), 1);
        watch.stop();  // the panel already shows "----" alone: nothing to report
        QCoreApplication::processEvents();
        QVERIFY(reports.lists.isEmpty());
    }

    void portWatchRelistsWhenADeviceChanged()
    {
        PortTable table;
        table.set(onePort);
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        options.fallbackPeriod = std::chrono::hours(1);  // only the device event can bring the change
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QTRY_COMPARE(reports.lists.size(), 1);

        // An event without a change lists again but reports nothing.
        watch.deviceChanged();
        QTRY_COMPARE(table.listings(), 2);
        table.set(twoPorts);  // an adapter plugged in
        watch.deviceChanged();
        QTRY_COMPARE(reports.lists.size(), 2);
        QCOMPARE(reports.lists[1], twoPorts);
        table.set(onePort);  // ...and pulled out
        watch.deviceChanged();
        QTRY_COMPARE(reports.lists.size(), 3);
        QCOMPARE(reports.lists[2], onePort);
    }

    void portWatchFollowsTheDeviceFolderWithoutUdev()
    {
        QTemporaryDir devices;
        PortTable table;
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        options.deviceEvents = false;  // as where udev is not running
        options.deviceFolder = devices.path();
        options.fallbackPeriod = std::chrono::hours(1);
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QTRY_COMPARE(table.listings(), 1);

        table.set(onePort);
        QFile node(devices.filePath("ttyUSB0"));  // the node of a plugged adapter
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QTRY_COMPARE(reports.lists.size(), 1);
        QCOMPARE(reports.lists[0], onePort);
        QVERIFY(!watch.usesUdev());

        table.set({});
        QVERIFY(node.remove());
        QTRY_COMPARE(reports.lists.size(), 2);
        QVERIFY(reports.lists[1].isEmpty());
    }

    void portWatchFallsBackToASlowPeriod()
    {
        PortTable table;
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        options.deviceEvents = false;
        options.deviceFolder.clear();
        options.fallbackPeriod = std::chrono::milliseconds(50);
        QStringList kernelNames = {"console", "ttyS0"};
        int checks = 0;
        std::mutex namesMutex;
        options.deviceNames = [&] {
            std::lock_guard<std::mutex> guard(namesMutex);
            ++checks;
            return kernelNames;
        };
        const auto checked = [&] {
            std::lock_guard<std::mutex> guard(namesMutex);
            return checks;
        };
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QTRY_COMPARE(table.listings(), 1);
        // Unchanged kernel devices: the periodic check does not list.
        table.set(twoPorts);
        QTRY_VERIFY(checked() >= 4);
        QCOMPARE(table.listings(), 1);
        QVERIFY(reports.lists.isEmpty());
        {
            std::lock_guard<std::mutex> guard(namesMutex);
            kernelNames.append("ttyUSB0");  // an adapter plugged in
        }
        QTRY_COMPARE(reports.lists.size(), 1);
        QCOMPARE(reports.lists[0], twoPorts);
    }

    void portWatchChecksPeriodicallyWithoutKernelNames()
    {
        PortTable table;
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        options.deviceEvents = false;
        options.deviceFolder.clear();
        options.deviceNames = {};
        options.fallbackPeriod = std::chrono::milliseconds(50);
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        table.set(twoPorts);
        QTRY_COMPARE(reports.lists.size(), 1);
        QCOMPARE(reports.lists[0], twoPorts);
    }

    void portWatchRestartsAfterLogout()
    {
        PortTable table;
        table.set(onePort);
        COMPortThread::Options options;
        options.list = [&table] { return table.list(); };
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.stop();  // a stop before any start is harmless
        watch.startWatch();
        watch.stop();  // at login, even before the thread ran
        QVERIFY(!watch.isRunning());
        const int reported = reports.lists.size();
        table.set(twoPorts);  // changed while logged in
        watch.startWatch();   // at logout
        watch.startWatch();   // a running watch is left alone
        QTRY_COMPARE(reports.lists.size(), reported + 1);
        QCOMPARE(reports.lists.last(), twoPorts);
    }

    void portWatchListsTheSystemsPorts()
    {
        // The real listing and the real device events, as the panel runs them.
        std::atomic<bool> listed{false};
        COMPortThread::Options options;
        options.list = [&listed] {
            const ComPortList ports = COMPortThread::listPorts();
            listed = true;
            return ports;
        };
        COMPortThread watch(nullptr, options);
        PortReports reports(watch);
        watch.startWatch();
        QTRY_VERIFY(listed);
        const bool none = COMPortThread::listPorts().isEmpty();
        QTRY_COMPARE(reports.lists.isEmpty(), none);
        watch.stop();
    }

    void renderedImagesAreKeptAndFollowTheirFile()
    {
        QStandardPaths::setTestModeEnabled(true);  // keeps the cache out of the user's own
        QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
        QVERIFY(cache.removeRecursively());
        const QString name = "rendered_test.svg";
        const auto writeImage = [&](const char* colour, int size) {
            QFile file(ImagePath::file(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + QByteArray::number(size)
                       + "\" height=\"10\"><rect width=\"100%\" height=\"100%\" fill=\"" + colour + "\"/></svg>");
        };
        writeImage("red", 10);
        const QPixmap red = RenderedImage::pixmap(name);
        QCOMPARE(red.toImage().pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(cache.entryList({"*.png"}, QDir::Files).size(), 1);
        QCOMPARE(RenderedImage::pixmap(name).toImage().pixelColor(5, 5), QColor(Qt::red));  // from the cache
        writeImage("blue", 12);  // a changed image is rendered afresh
        const QPixmap blue = RenderedImage::pixmap(name);
        QCOMPARE(blue.width(), 12);
        QCOMPARE(blue.toImage().pixelColor(5, 5), QColor(Qt::blue));
        QVERIFY(RenderedImage::pixmap("no_such_image.svg").isNull());
        QVERIFY(QFile::remove(ImagePath::file(name)));
        QStandardPaths::setTestModeEnabled(false);
    }

    void debugWindowFrame()
    {
        auto* console = new QTextEdit;  // the frame takes it over, as on the settings page
        console->append("12:04:31 : kept");
        DebugWindow frame(console);
        QCOMPARE(frame.title(), QString("STATUS"));
        // The title stands inside the frame, clear of the console.
        frame.resize(400, 200);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect title = testsupport::groupTitleRect(&frame);
        QVERIFY(frame.rect().contains(title));
        QVERIFY(!console->geometry().intersects(title));
        QCOMPARE(frame.font().family(), QString("Century Gothic"));
        QCOMPARE(console->parentWidget(), &frame);

        Language::instance().current_language = 2;
        frame.update_text();
        QCOMPARE(frame.title(), QString("STATUS DE"));
        QCOMPARE(console->toPlainText(), QString("12:04:31 : kept"));
    }
};

QTEST_MAIN(TestWidgetKit)
#include "test_widget_kit.moc"
