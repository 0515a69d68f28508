// The identity watch asking a flag the test sets, as the live session's rule sets it, with short
// delays so the rules show in well under a second.
#include "CheckID.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <chrono>

using namespace std::chrono_literals;

class TestCheckID : public QObject {
    Q_OBJECT
    std::atomic<bool> sameDevice{true};
    std::function<bool()> asked()
    {
        return [this] { return sameDevice.load(); };
    }

private slots:
    void init() { sameDevice = true; }

    void sameDeviceNeverSignals()
    {
        CheckID watch(asked(), nullptr, 100ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        QTRY_VERIFY_WITH_TIMEOUT(watch.checks() >= 5, 30000);  // asked several times, never told
        QCOMPARE(spy.count(), 0);
        QVERIFY(watch.isRunning());
    }

    void anotherDeviceSignalsOnceAndEnds()
    {
        CheckID watch(asked(), nullptr, 50ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        sameDevice = false;
        QVERIFY(watch.wait(QDeadlineTimer(30000)));  // ends by itself after reporting
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), false);
        QVERIFY(!watch.running);
    }

    // A stop right after the start, before the thread has even run, is not lost.
    void stoppedBeforeItRunsNeverAsks()
    {
        CheckID watch(asked(), nullptr, 100ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        sameDevice = false;
        watch.startWatch();
        watch.stopWatch();
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 0);
    }

    void stoppedDuringStartDelayNeverAsks()
    {
        CheckID watch(asked(), nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        QTRY_VERIFY(watch.isRunning());
        watch.stopWatch();  // logout within the start delay
        sameDevice = false;
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 0);
    }

    void restartWhileRunningKeepsOneThreadWatching()
    {
        CheckID watch(asked(), nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        watch.stopWatch();   // logout...
        watch.startWatch();  // ...and a new login before the delay ends: the same thread goes on
        sameDevice = false;
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 1);
    }

    // After it reported, the watch has ended; the next login watches again.
    void startAfterTheWatchEndedWatchesAgain()
    {
        CheckID watch(asked(), nullptr, 10ms, 10ms);
        // Counted on this thread, as the main window receives the report (queued).
        int reports = 0;
        QObject receiver;  // goes before the counter, and with it any report still queued
        connect(
            &watch, &CheckID::my_signal, &receiver, [&reports] { ++reports; }, Qt::QueuedConnection);
        sameDevice = false;
        watch.startWatch();
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 30000);
        watch.startWatch();
        QTRY_VERIFY_WITH_TIMEOUT(reports >= 2, 30000);
        watch.stopWatch();
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
    }

    void shutdownInterruptsTheWait()
    {
        // Without the interruption the thread would sleep for an hour.
        CheckID watch(asked(), nullptr, 3600s, 20ms);
        watch.startWatch();
        QTRY_VERIFY(watch.isRunning());
        watch.shutdown();
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
    }
};

QTEST_MAIN(TestCheckID)
#include "test_check_id.moc"
