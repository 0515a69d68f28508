#include "ClientTestAccess.h"
#include "ConnectionError.h"
#include "ImagePath.h"
#include "Language.h"
#include "TestSimulator.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono;
using Clock = steady_clock;

namespace {

// A downloader whose cycle only records its start; one chosen cycle can be made slow.
class TimedDownloader : public dataDownloader {
public:
    TimedDownloader(Client& client, int slowCycle, milliseconds slowFor, PollingTiming timing = {})
        : dataDownloader(client, nullptr, timing), slowCycle_(slowCycle), slowFor_(slowFor)
    { }
    ~TimedDownloader() override { finish(); }

    void getData(const GuiDateTime&) override
    {
        int index = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            starts_.push_back(Clock::now());
            index = int(starts_.size()) - 1;
        }
        if (index == slowCycle_)
            std::this_thread::sleep_for(slowFor_);
    }
    std::vector<Clock::time_point> starts() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return starts_;
    }

private:
    const int slowCycle_;
    const milliseconds slowFor_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> starts_;
};

// A provider that records each cycle's time stamp and the wall-clock fraction it ran at; one
// chosen cycle can be made slow.
class StampingProvider : public dataProvider {
public:
    explicit StampingProvider(Client& client, PollingTiming timing = {}, int slowCycle = -1, milliseconds slowFor = {})
        : dataProvider(client, nullptr, timing), slowCycle_(slowCycle), slowFor_(slowFor)
    { }
    ~StampingProvider() override { finish(); }

    struct Tick {
        GuiDateTime stamp;
        double fraction = 0;
    };
    void provideData(const GuiDateTime& GUI_datetime) override
    {
        const double wall = duration<double>(system_clock::now().time_since_epoch()).count();
        size_t index = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ticks_.push_back({GUI_datetime, wall - std::floor(wall)});
            index = ticks_.size() - 1;
        }
        if (int(index) == slowCycle_)
            std::this_thread::sleep_for(slowFor_);
    }
    std::vector<Tick> ticks() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return ticks_;
    }

private:
    const int slowCycle_;
    const milliseconds slowFor_;
    mutable std::mutex mutex_;
    std::vector<Tick> ticks_;
};

// The stamp's date and time as one value.
QDateTime stampTime(const GuiDateTime& stamp)
{
    return QDateTime::fromString(stamp.date + ' ' + stamp.time, "yyyy:MM:dd HH:mm:ss");
}

// The product's threads, counting their finished cycles and the client's stale count after each,
// so a test waits for the next cycle instead of for a time.
class CountingDownloader : public dataDownloader {
public:
    using dataDownloader::dataDownloader;
    ~CountingDownloader() override { finish(); }
    void getData(const GuiDateTime& GUI_datetime) override
    {
        dataDownloader::getData(GUI_datetime);
        staleAfter_ = client.stale_counter();
        ++cycles_;
    }
    int cycles() const { return cycles_; }
    int staleAfterLastCycle() const { return staleAfter_; }

private:
    std::atomic<int> cycles_{0};
    std::atomic<int> staleAfter_{-1};
};

class CountingProvider : public dataProvider {
public:
    using dataProvider::dataProvider;
    ~CountingProvider() override { finish(); }
    void provideData(const GuiDateTime& GUI_datetime) override
    {
        dataProvider::provideData(GUI_datetime);
        ++cycles_;
    }
    int cycles() const { return cycles_; }

private:
    std::atomic<int> cycles_{0};
};

// Delivers the queued signals a cycle emitted before it counted itself.
void deliverQueuedSignals() { QCoreApplication::sendPostedEvents(); }

double secondsOf(Clock::duration d) { return duration<double>(d).count(); }

// The rhythm shortened for tests that are about what happens, not when.
const PollingTiming fast{milliseconds(50), 20};

}  // namespace

class TestPollingThreads : public QObject {
    Q_OBJECT
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<Client> client;

    void connectTcp()
    {
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
    }

    void cleanup()
    {
        client->disconnect();
        for (const char* line : {"exception 0 off", "silent off", "release all"})
            sim->command(line);
        ClientTestAccess::set_stale_counter(*client, 0);
    }

    // Cycle k starts at T0 + k s; after an overrun the missed cycles run back to back until the
    // thread is on its grid again.
    void downloaderGrid_data()
    {
        QTest::addColumn<int>("slowCycle");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("steady") << -1 << QList<double>{0, 1, 2, 3, 4, 5};
        QTest::newRow("cycle 1 takes 2.6 s") << 1 << QList<double>{0, 1, 3.6, 3.6, 4, 5};
    }
    void downloaderGrid()
    {
        QFETCH(int, slowCycle);
        QFETCH(QList<double>, expected);
        connectTcp();  // the threads cycle only while connected
        TimedDownloader downloader(*client, slowCycle, milliseconds(2600));
        downloader.start();
        QTRY_VERIFY_WITH_TIMEOUT(downloader.starts().size() >= size_t(expected.size()), 30000);
        const auto starts = downloader.starts();
        for (int k = 1; k < expected.size(); ++k) {
            const double at = secondsOf(starts[size_t(k)] - starts[0]);
            QVERIFY2(at > expected[k] - 0.005 && at < expected[k] + 0.2,
                     qPrintable(QString("cycle %1 at %2 s, expected %3 s").arg(k).arg(at).arg(expected[k])));
        }
    }

    // The first cycle waits for the middle of a wall-clock second, so the stamps advance by
    // exactly one second each time.
    void providerStampsOneSecondApart()
    {
        connectTcp();
        StampingProvider provider(*client);
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(provider.ticks().size() >= 4, 6000);
        const auto ticks = provider.ticks();
        const QRegularExpression date("^\\d{4}:\\d{2}:\\d{2}$"), time("^\\d{2}:\\d{2}:\\d{2}$");
        QDateTime previous;
        for (const auto& tick : ticks) {
            QVERIFY2(tick.fraction > 0.4 && tick.fraction < 0.65, qPrintable(QString::number(tick.fraction)));
            QVERIFY(date.match(tick.stamp.date).hasMatch());
            QVERIFY(time.match(tick.stamp.time).hasMatch());
            const QDateTime stamp =
                QDateTime::fromString(tick.stamp.date + ' ' + tick.stamp.time, "yyyy:MM:dd HH:mm:ss");
            QVERIFY(stamp.isValid());
            if (previous.isValid())
                QCOMPARE(previous.secsTo(stamp), 1);
            previous = stamp;
        }
    }

    // A cycle that runs 2.6 s (the process starved or paged out) makes the next ones run late and
    // back to back; each still carries its own second, so the log has neither a second twice nor
    // a hole.
    void providerStampsItsOwnSecondAfterAStall()
    {
        connectTcp();
        StampingProvider provider(*client, {}, 1, milliseconds(2600));
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(provider.ticks().size() >= 6, 12000);
        const auto ticks = provider.ticks();
        for (size_t k = 1; k < ticks.size(); ++k)
            QVERIFY2(
                stampTime(ticks[k - 1].stamp).secsTo(stampTime(ticks[k].stamp)) == 1,
                qPrintable(
                    QString("tick %1 stamped %2 after %3").arg(k).arg(ticks[k].stamp.time, ticks[k - 1].stamp.time)));
    }

    // Both threads sleep while the client is not connected, even with a snapshot in its buffer:
    // no cycle runs. Once connected they cycle, and the snapshot reaches the receiver as a copy.
    void idleUntilConnected()
    {
        connectTcp();
        QCOMPARE(client->getData(), 0);
        client->disconnect();
        ClientTestAccess::set_stale_counter(*client, 7);
        int provided = 0, failures = 0;
        MeasurementSnapshot received;
        CountingProvider provider(*client, nullptr, fast);
        CountingDownloader downloader(*client, nullptr, fast);
        QObject receiver;  // goes first, so no queued call outlives the counters
        connect(&provider, &dataProvider::data_provided, &receiver, [&](const MeasurementSnapshot& data) {
            ++provided;
            received = data;
        });
        connect(&downloader, &dataDownloader::USB_signal, &receiver, [&] { ++failures; });
        connect(&downloader, &dataDownloader::stale_data_signal, &receiver, [&] { ++failures; });
        provider.start();
        downloader.start();
        // Both asleep in the wait for a connection, not cycling.
        QTRY_COMPARE_WITH_TIMEOUT(ClientTestAccess::connection_waiters(*client), 2, 30000);
        deliverQueuedSignals();
        QCOMPARE(provider.cycles(), 0);
        QCOMPARE(downloader.cycles(), 0);
        QCOMPARE(provided, 0);
        QCOMPARE(failures, 0);
        QCOMPARE(client->stale_counter(), 7);  // no poll ran

        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        QTRY_VERIFY_WITH_TIMEOUT(provided > 0, 30000);
        QCOMPARE(received.DataDict.size(), size_t(16));
        QTRY_COMPARE_WITH_TIMEOUT(client->stale_counter(), 0, 30000);
        QCOMPARE(failures, 0);
    }

    // 20 incomplete polls in a row pass silently, the 21st and every further one signal, a
    // complete poll ends the run.
    void staleAfterTheTwentyFirstIncompletePoll()
    {
        connectTcp();
        QVERIFY(sim->command("exception 0 on"));
        std::atomic<int> staleSignals{0}, countAtFirstSignal{0};
        CountingDownloader downloader(*client, nullptr, fast);
        // Direct: the count is read on the polling thread before its next poll can change it.
        connect(
            &downloader, &dataDownloader::stale_data_signal, &downloader,
            [&] {
                if (staleSignals++ == 0)
                    countAtFirstSignal = client->stale_counter();
            },
            Qt::DirectConnection);
        downloader.start();
        QTRY_VERIFY_WITH_TIMEOUT(staleSignals >= 2, 30000);
        QCOMPARE(countAtFirstSignal.load(), 21);

        QVERIFY(sim->command("exception 0 off"));
        QTRY_COMPARE_WITH_TIMEOUT(downloader.staleAfterLastCycle(), 0, 30000);
        const int after = staleSignals;
        // Two more complete polls signal nothing.
        const int cycles = downloader.cycles();
        QTRY_VERIFY_WITH_TIMEOUT(downloader.cycles() >= cycles + 2, 30000);
        QCOMPARE(staleSignals.load(), after);
        downloader.finish();
    }

    void lostConnectionSignals()
    {
        connectTcp();
        int lost = 0;
        CountingDownloader downloader(*client, nullptr, fast);
        QObject receiver;
        connect(&downloader, &dataDownloader::USB_signal, &receiver, [&] { ++lost; });
        downloader.start();
        QTRY_VERIFY_WITH_TIMEOUT(downloader.cycles() >= 1, 10000);
        deliverQueuedSignals();
        QCOMPARE(lost, 0);
        QVERIFY(sim->command("close"));
        QTRY_VERIFY_WITH_TIMEOUT(lost >= 1, 30000);
    }

    // Stopping wakes both threads from either sleep: the one between cycles (an hour apart here)
    // and the one waiting for a connection. Only the wake-up lets them end.
    void stopWakesTheSleepingThreads_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("between cycles") << true;
        QTest::newRow("waiting for a connection") << false;
    }
    void stopWakesTheSleepingThreads()
    {
        QFETCH(bool, connected);
        if (connected)
            connectTcp();
        const PollingTiming hourly{std::chrono::hours(1), 20};
        TimedDownloader downloader(*client, -1, milliseconds(0), hourly);
        StampingProvider provider(*client, hourly);
        provider.start();
        downloader.start();
        if (connected) {
            // Each has run its first cycle and sleeps until the next.
            QTRY_COMPARE_WITH_TIMEOUT(downloader.starts().size(), size_t(1), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(provider.ticks().size(), size_t(1), 30000);
        }
        provider.stop();
        downloader.stop();
        QVERIFY(provider.wait(QDeadlineTimer(30000)));
        QVERIFY(downloader.wait(QDeadlineTimer(30000)));
        QCOMPARE(downloader.starts().size(), size_t(connected ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestPollingThreads)
#include "test_polling_threads.moc"
