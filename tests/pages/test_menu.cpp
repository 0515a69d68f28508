// The Settings page's access control: what each granted level leaves usable, on the real page.
#include "AnalogCalib.h"
#include "Boosting.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSession.h"
#include "Logging.h"
#include "Menu.h"
#include "SetupFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// What one level leaves usable, in the order of the columns below.
struct Access {
    bool form, models, calibration, boost, address, serial;
};
Q_DECLARE_METATYPE(Access)

class TestMenu : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);
    Client client;
    std::unique_ptr<ConnectionFrame> connection;
    std::unique_ptr<LiveSession> session;  // not started
    std::unique_ptr<Menu> menu;

    QString text(const char* keyword) const { return language.translate(keyword); }

private slots:
    void initTestCase() { QVERIFY(language.loaded()); }
    void init()
    {
        connection = std::make_unique<ConnectionFrame>(client);
        session = std::make_unique<LiveSession>(client);
        menu = std::make_unique<Menu>(client, *connection, *session);
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        menu.reset();
        session.reset();
        connection.reset();
    }

    void levels_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("level");
        QTest::addColumn<Access>("access");
        // form, model and methane-number drop-downs, calibration group, boost, RTU address, serial
        QTest::newRow("0") << -1 << 0 << Access{false, false, false, false, false, false};
        QTest::newRow("1") << -1 << 1 << Access{true, false, false, true, false, false};
        QTest::newRow("2") << -1 << 2 << Access{true, true, true, true, false, false};
        QTest::newRow("3") << -1 << 3 << Access{true, true, true, true, true, false};
        QTest::newRow("4") << -1 << 4 << Access{true, true, true, true, true, true};
        QTest::newRow("5") << -1 << 5 << Access{true, true, true, true, true, true};
        QTest::newRow("0 after 4") << 4 << 0 << Access{false, false, false, false, false, false};
        QTest::newRow("1 after 4") << 4 << 1 << Access{true, false, false, true, false, false};
        QTest::newRow("4 after 0") << 0 << 4 << Access{true, true, true, true, true, true};
    }
    void levels()
    {
        QFETCH(int, before);
        QFETCH(int, level);
        QFETCH(Access, access);
        if (before >= 0)
            emit connection->loginInfoSignalTabs(before, true);
        emit connection->loginInfoSignalTabs(level, true);

        SetupFrame* form = menu->setupFrame;
        QCOMPARE(form->isEnabled(), access.form);
        QCOMPARE(testsupport::named<DropDownLabel>(form, "compositionRangeDropDownLabel")->isEnabled(), access.models);
        QCOMPARE(testsupport::named<DropDownLabel>(form, "methaneNumberDropDownLabel")->isEnabled(), access.models);
        QCOMPARE(testsupport::named<QGroupBox>(form, "group_calib")->isEnabled(), access.calibration);
        QCOMPARE(menu->boostButton->isEnabled(), access.boost);
        QCOMPARE(menu->boostButton->boostButton->isEnabled(), access.boost);
        QCOMPARE(testsupport::named<LineLabel>(form, "NimboModbusAddressLabel")->isEnabled(), access.address);
        QCOMPARE(testsupport::named<LineLabel>(form, "systemSerialLabel")->isEnabled(), access.serial);
        // The fields the level leaves open are usable, not just inside an enabled frame.
        QCOMPARE(testsupport::named<DropDownLabel>(form, "unitDropDownLabel")->isEnabled(), access.form);

        const QString calibrationStyle = access.calibration ? ButtonStyles::action() : ButtonStyles::grey();
        QCOMPARE(form->calibrationPanel()->overrideDACButton->styleSheet(), calibrationStyle);
        QCOMPARE(form->calibrationPanel()->applyCalibButton->styleSheet(), calibrationStyle);
        QCOMPARE(menu->boostButton->boostButton->styleSheet(),
                 access.boost ? ButtonStyles::action() : ButtonStyles::grey());
        // Whether Apply is usable is the form's own decision; a level never makes it so.
        QVERIFY(!testsupport::named<QPushButton>(form, "applyButton")->isEnabled());
        QCOMPARE(testsupport::named<QPushButton>(form, "applyButton")->styleSheet(), ButtonStyles::grey());
    }

    // A logout shows its text and gives the logging panel's choices back, whatever their state.
    void logoutRestoresTheLoggingChoices()
    {
        Logging* logging = menu->logging;
        logging->loggingFormatDropDownLabel->setEnabled(false);
        logging->loggingGranularityDropDownLabel->setEnabled(false);
        logging->startLoggingButton->setText(text("StopLogging"));
        emit connection->loginInfoSignal(text("InfoNotLogin"));
        QCOMPARE(menu->loginInfoLabel->text(), text("InfoNotLogin"));
        QVERIFY(logging->loggingFormatDropDownLabel->isEnabled());
        QVERIFY(logging->loggingGranularityDropDownLabel->isEnabled());
        QCOMPARE(logging->startLoggingButton->text(), text("StartLogging"));
    }

    // Closing the page disconnects and closes the sibling pages, which may close it back.
    void closingClosesTheSiblings()
    {
        struct Sibling : QWidget {
            Menu* menu = nullptr;
            int closes = 0;
            void closeEvent(QCloseEvent* event) override
            {
                ++closes;
                menu->close();
                event->accept();
            }
        };
        Sibling pages[4];
        for (Sibling& page : pages) {
            page.menu = menu.get();
            page.show();
        }
        menu->set_windows_instances(&pages[0], &pages[1], &pages[2], &pages[3]);
        menu->show();
        QVERIFY(menu->close());
        QVERIFY(!client.connected());
        for (Sibling& page : pages) {
            QCOMPARE(page.closes, 1);
            QVERIFY(!page.isVisible());
        }
    }
};

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
