// The input page against the in-process simulator: Apply checked in the simulator's write log, the
// read-back shown from the simulator's input registers through a live session's downloader and
// input provider. The polling runs ten times a second here.
#include "ConnectionFrame.h"
#include "DeviceTestSupport.h"
#include "FormTestSupport.h"
#include "InputPage.h"
#include "LineLabel.h"
#include "LiveSession.h"
#include "LiveSessionTestAccess.h"
#include "PlaceholderText.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;

namespace {

QString text(const char* keyword) { return testsupport::tr(keyword); }

const LiveSessionTiming fast{{std::chrono::milliseconds(100), 20}};
constexpr auto shortLock = std::chrono::milliseconds(50);

}  // namespace

class TestInputPage : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);  // before the client, which translates at creation
    Client client;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConnectionFrame> connection;
    std::unique_ptr<LiveSession> session;
    std::unique_ptr<InputPage> page;
    std::unique_ptr<ConsoleCapture> console;

    // The field and the button as a user (or a screen reader) finds them: by what they show.
    QLineEdit* field(const char* titleKeyword)
    {
        return qobject_cast<QLineEdit*>(findByTitle(QAccessible::queryAccessibleInterface(page.get()),
                                                    text(titleKeyword), QAccessible::EditableText));
    }
    QPushButton* button(const QString& shown)
    {
        return qobject_cast<QPushButton*>(
            findByTitle(QAccessible::queryAccessibleInterface(page.get()), shown, QAccessible::Button));
    }
    QStringList readBack() const
    {
        return {named<QLabel>(page, "extH2WIS_Current")->text(), named<QLabel>(page, "extH2HHV_Current")->text(),
                named<QLabel>(page, "extH2Den_Current")->text()};
    }
    void type(const QString& wis, const QString& hhv, const QString& den)
    {
        QVERIFY(field("SetExtH2WIS") && field("SetExtH2HHV") && field("SetExtH2Den"));
        typeInto(field("SetExtH2WIS"), wis);
        typeInto(field("SetExtH2HHV"), hhv);
        typeInto(field("SetExtH2Den"), den);
    }
    void connectClient()
    {
        if (client.connected())
            return;
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(language.loaded());
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        connection = std::make_unique<ConnectionFrame>(client);
        console = std::make_unique<ConsoleCapture>();
        // Silent until the first test has seen the warnings of a client without any read-back.
        QVERIFY(sim->command("silent on"));
        // A silent device costs three reply time-outs per poll.
        client.set_response_timeout(std::chrono::milliseconds(30));
        session = std::make_unique<LiveSession>(client, fast);
        session->start();
    }

    void init()
    {
        connectClient();
        page = std::make_unique<InputPage>(client, *connection, *session, nullptr, shortLock);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        sim->clearWriteLog();
        console->take();
    }

    void cleanup()
    {
        page.reset();
        QVERIFY(sim->command("silent off"));
    }

    void cleanupTestCase()
    {
        session.reset();
        client.end_session();
        client.set_response_timeout(std::nullopt);
    }

    // Must stay first: the client has no read-back only before its first complete poll.
    void warnsUntilTheFirstCompletePoll()
    {
        const QString warning = text("WarnInputsNotUpdated");
        QTRY_VERIFY_WITH_TIMEOUT(console->count(warning) >= 2, 30000);
        QCOMPARE(readBack(), QStringList({"-", "-", "-"}));
        QVERIFY(sim->command("silent off"));
        QTRY_COMPARE_WITH_TIMEOUT(readBack(), QStringList({"0.0", "0.0", "0.0"}), 30000);
    }

    void fieldsAndButtonFoundByWhatTheyShow()
    {
        QCOMPARE(field("SetExtH2WIS"), named<LineLabel>(page, "extH2WIS")->lineEdit);
        QCOMPARE(field("SetExtH2HHV"), named<LineLabel>(page, "extH2HHV")->lineEdit);
        QCOMPARE(field("SetExtH2Den"), named<LineLabel>(page, "extH2Den")->lineEdit);
        QCOMPARE(button(text("Apply")), named<QPushButton>(page, "applyButton"));
        QCOMPARE(named<LineLabel>(page, "extH2WIS")->lineEdit->text(), QString("0"));
    }

    // The three reals go high word first to 73, 75 and 77, without the password window; the
    // labels then show what the device holds, and the button stays locked for the run.
    void applyWritesTheInputsOnceAndShowsTheReadBack()
    {
        type("1", "2", "0.5");
        QTest::mouseClick(button(text("Apply")), Qt::LeftButton);
        const WriteList expected{{73, {0x3F80, 0x0000}}, {75, {0x4000, 0x0000}}, {77, {0x3F00, 0x0000}}};
        QCOMPARE(writeList(*sim), expected);
        QVERIFY(!named<QPushButton>(page, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(page, "applyButton")->text(), text("ApplyingChanges"));
        QTRY_COMPARE_WITH_TIMEOUT(readBack(), QStringList({"1.0", "2.0", "0.5"}), 30000);

        QTRY_COMPARE(named<QPushButton>(page, "applyButton")->text(), text("Apply"));
        QVERIFY(!named<QPushButton>(page, "applyButton")->isEnabled());
        QTest::mouseClick(named<QPushButton>(page, "applyButton"), Qt::LeftButton);
        QCOMPARE(writeList(*sim), expected);
    }

    // The label shows the device's single-precision value with every digit of its widening.
    void readBackIsUnrounded()
    {
        type("1.1", "39.87", "0.0899");
        QTest::mouseClick(named<QPushButton>(page, "applyButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            readBack(), QStringList({"1.100000023841858", "39.869998931884766", "0.08990000188350677"}), 30000);
    }

    // A typo must not cost the one Apply of the run: nothing is written, the console names the
    // field, the button stays usable, and the corrected values go out.
    void textThatCannotBeSentWritesNothing_data()
    {
        QTest::addColumn<QString>("wis");
        QTest::addColumn<QString>("hhv");
        QTest::addColumn<QString>("den");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("letters") << "1"
                                 << "2,5"
                                 << "0.5" << QStringList{"SetExtH2HHV"};
        QTest::newRow("empty") << "1"
                               << "2"
                               << "" << QStringList{"SetExtH2Den"};
        QTest::newRow("not finite") << "nan"
                                    << "inf"
                                    << "0.5" << QStringList{"SetExtH2WIS", "SetExtH2HHV"};
        QTest::newRow("beyond single precision") << "1e39"
                                                 << "2"
                                                 << "0.5" << QStringList{"SetExtH2WIS"};
    }
    void textThatCannotBeSentWritesNothing()
    {
        QFETCH(QString, wis);
        QFETCH(QString, hhv);
        QFETCH(QString, den);
        QFETCH(QStringList, refused);
        type(wis, hhv, den);
        QTest::mouseClick(named<QPushButton>(page, "applyButton"), Qt::LeftButton);
        QVERIFY(writeList(*sim).isEmpty());
        QStringList titles;
        for (const QString& keyword : refused)
            titles.append(text(keyword.toLatin1().constData()));
        QVERIFY2(console->text().contains(PlaceholderText::fill(text("ErrExtH2NotNumber"), {titles.join(", ")})),
                 qPrintable(console->text()));
        QVERIFY(named<QPushButton>(page, "applyButton")->isEnabled());
        QCOMPARE(named<QPushButton>(page, "applyButton")->text(), text("Apply"));

        type("1", "2", "0.5");
        QTest::mouseClick(named<QPushButton>(page, "applyButton"), Qt::LeftButton);
        QCOMPARE(writeList(*sim).size(), 3);
        QVERIFY(!named<QPushButton>(page, "applyButton")->isEnabled());
    }

    // Without a connection nothing could be written, so the press is not used up either.
    void applyWithoutConnectionKeepsTheButton()
    {
        client.disconnect();
        QTest::mouseClick(named<QPushButton>(page, "applyButton"), Qt::LeftButton);
        QVERIFY(console->text().contains(text("ConnectFirstText")));
        QVERIFY(named<QPushButton>(page, "applyButton")->isEnabled());
        connectClient();
        QVERIFY(writeList(*sim).isEmpty());
    }

    // Closing the page ends the session's input provider and the link. Last: nothing reads the
    // inputs back afterwards.
    void closeStopsTheProvider()
    {
        QVERIFY(LiveSessionTestAccess::inputsProvider(*session).isRunning());
        page->close();
        QVERIFY(!LiveSessionTestAccess::inputsProvider(*session).isRunning());
        QVERIFY(!client.connected());
    }
};

QTEST_MAIN(TestInputPage)
#include "test_input_page.moc"
