#include "Boosting.h"
#include "Client.h"
#include "DeviceTestSupport.h"
#include "LiveSession.h"
#include "PlaceholderText.h"
#include "ProgressThread.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace std::chrono;
using namespace testsupport;

namespace {

struct Write {
    int address = 0;
    QList<int> values;
    bool accepted = true;
    bool operator==(const Write&) const = default;
};
using Writes = QList<Write>;

QList<int> registers(const Client::PasswordRegisters& words) { return {words[0], words[1], words[2]}; }

Client::PasswordRegisters wrongPassword() { return {0x4f4e, 0x4f4e, 0x4f4e}; }

// Not the test object's QObject::tr.
QString text(const char* keyword) { return testsupport::tr(keyword); }

QString countdown(const QString& count) { return PlaceholderText::fill(text("InfoBoostingSeconds"), {count}); }

}  // namespace

namespace QTest {
template <>
char* toString(const Write& write)
{
    QStringList values;
    for (int value : write.values)
        values << QString::number(value);
    return qstrdup(QString("%1: %2%3")
                       .arg(write.address)
                       .arg(values.join(' '))
                       .arg(write.accepted ? "" : " (refused)")
                       .toUtf8()
                       .constData());
}
}  // namespace QTest

// The boost panel against the simulator on loopback, one simulator per case: its boost lasts three
// seconds instead of five minutes, and the panel counts its progress a thousand times faster.
class TestBoosting : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConsoleCapture> console;
    std::unique_ptr<LiveSession> session;  // counts the boost off; its polling is not started
    std::unique_ptr<Boosting> panel;

    Writes writes() const
    {
        Writes list;
        for (const auto& record : sim->writeLog())
            list.append({record.address, QList<int>(record.values.begin(), record.values.end()), record.accepted});
        return list;
    }

    // Connected with the level password, the client's boost flag taken from this simulator.
    void connectClient()
    {
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        client->set_Nimbo_password(level5());
        client->getData();
        sim->clearWriteLog();
        console->take();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
        console = std::make_unique<ConsoleCapture>();
    }
    void init()
    {
        nimbo::sim::SimulatorOptions options;
        options.timeScale = 100;
        std::string error;
        sim = startTestSimulator(options, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        session = std::make_unique<LiveSession>(*client);
        panel = std::make_unique<Boosting>(*client, *session, nullptr, milliseconds(1));
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        panel.reset();
        session.reset();
        client->end_session();
        sim.reset();
    }

    void boostWrites_data()
    {
        QTest::addColumn<Client::PasswordRegisters>("password");
        QTest::addColumn<Writes>("expected");
        QTest::addColumn<bool>("started");
        QTest::newRow("level password") << level5() << Writes{{100, registers(level5())}, {16, {1}}, {100, {0, 0, 0}}}
                                        << true;
        // The window stays shut, so the sensor refuses the command: no boost, no progress.
        QTest::newRow("wrong password") << wrongPassword()
                                        << Writes{{100, registers(wrongPassword())}, {16, {1}, false}, {100, {0, 0, 0}}}
                                        << false;
    }
    void boostWrites()
    {
        QFETCH(Client::PasswordRegisters, password);
        QFETCH(Writes, expected);
        QFETCH(bool, started);
        connectClient();
        client->set_Nimbo_password(password);
        const auto before = client->get_boost_start_time();

        panel->boostButton->click();
        QCOMPARE(writes(), expected);
        QCOMPARE(console->text().contains(text("ErrWriteBoost")), !started);
        // The status box tells that a boost began, and later that it is over.
        QCOMPARE(console->text().contains(text("InfoBoostStarted")), started);
        QCOMPARE(client->get_boost_start_time() != before, started);
        QCOMPARE(panel->progress() != nullptr, started);
        QCOMPARE(panel->boostButton->isEnabled(), !started);
        if (started) {
            // The count reaches 100, the bar returns to 0 and the button is ready again.
            QTRY_VERIFY_WITH_TIMEOUT(panel->boostButton->isEnabled(), 30000);
            QCOMPARE(panel->pbar->value(), 0);
            QVERIFY(console->text().contains(text("InfoBoostFinished")));
        }
        QVERIFY(!started
                || console->text().indexOf(text("InfoBoostStarted"))
                       < console->text().indexOf(text("InfoBoostFinished")));
    }

    // A boost under way (here one the tool did not start) is not started again, but its progress
    // still runs and locks the button meanwhile.
    void alreadyBoosting()
    {
        QVERIFY(sim->command("input 46 32768"));
        connectClient();
        QVERIFY(client->get_sensor_boosting());
        panel->boostButton->click();
        QVERIFY(console->text().contains(text("WarnAlreadyBoosting")));
        QVERIFY(writes().isEmpty());
        QVERIFY(!panel->boostButton->isEnabled());
        QVERIFY(panel->progress());
        QTRY_VERIFY_WITH_TIMEOUT(panel->boostButton->isEnabled(), 30000);
        QCOMPARE(panel->pbar->value(), 0);
        // Not this panel's boost: it neither claims its start nor its end.
        QVERIFY(!console->text().contains(text("InfoBoostStarted")));
        QVERIFY(!console->text().contains(text("InfoBoostFinished")));
    }

    void notConnected()
    {
        console->take();
        panel->boostButton->click();
        QVERIFY(console->text().contains(text("ConnectFirstText")));
        QVERIFY(!console->text().contains(text("WarnAlreadyBoosting")));
        QVERIFY(writes().isEmpty());
        QVERIFY(panel->boostButton->isEnabled());
        QVERIFY(!panel->progress());
    }

    // The live provider labels the button from the sensor's boost bit: the remaining seconds of the
    // boost just sent, then the resting text once the sensor has ended it.
    void labelFollowsTheSensor()
    {
        connectClient();
        const PollingTiming fast{milliseconds(100), 20};
        dataProvider provider(*client, nullptr, fast);
        dataDownloader downloader(*client, nullptr, fast);
        provider.start();
        downloader.start();
        QTRY_COMPARE_WITH_TIMEOUT(panel->boostButton->text(), text("Boost5Min"), 30000);

        panel->boostButton->click();
        const QStringList around = countdown("@").split('@');
        const QRegularExpression counting("^" + QRegularExpression::escape(around.first()) + "(\\d+)"
                                          + QRegularExpression::escape(around.last()) + "$");
        QTRY_VERIFY_WITH_TIMEOUT(counting.match(panel->boostButton->text()).hasMatch(), 30000);
        const int left = counting.match(panel->boostButton->text()).captured(1).toInt();
        QVERIFY2(left > 200 && left <= 300, qPrintable(panel->boostButton->text()));
        QTRY_COMPARE_WITH_TIMEOUT(panel->boostButton->text(), text("Boost5Min"), 30000);
    }

    void labels_data()
    {
        QTest::addColumn<bool>("boosting");
        QTest::addColumn<int>("startedAgo");  // seconds; negative: never started by this tool
        QTest::addColumn<QString>("label");
        QTest::newRow("resting") << false << -1 << text("Boost5Min");
        QTest::newRow("ended before its time") << false << 120 << text("Boost5Min");
        QTest::newRow("started elsewhere") << true << -1 << text("InfoBoosting");
        QTest::newRow("just started") << true << 0 << countdown("300");
        QTest::newRow("two minutes in") << true << 120 << countdown("180");
        QTest::newRow("last second") << true << 300 << countdown("0");
        QTest::newRow("overrun") << true << 301 << text("InfoBoosting");
        QTest::newRow("long after") << true << 3600 << text("InfoBoosting");
    }
    void labels()
    {
        QFETCH(bool, boosting);
        QFETCH(int, startedAgo);
        QFETCH(QString, label);
        const auto now = steady_clock::now();
        std::optional<steady_clock::time_point> start;
        if (startedAgo >= 0)
            start = now - seconds(startedAgo);
        QCOMPARE(Client::boost_label(boosting, start, now), label);
    }
};

QTEST_MAIN(TestBoosting)
#include "test_boosting.moc"
