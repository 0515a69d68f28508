// The identity watch against a real output page (idle: the client is not connected), with short
// delays so the rules show in well under a second.
#include "CheckID.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "OutputNumerical.h"

#include <QSignalSpy>
#include <QtTest>
#include <chrono>

using namespace std::chrono_literals;

class TestCheckID : public QObject {
    Q_OBJECT
    Client client;
    std::unique_ptr<ConnectionFrame> frame;
    std::unique_ptr<OutputNumerical> page;

private slots:
    void init()
    {
        frame = std::make_unique<ConnectionFrame>(client);
        page = std::make_unique<OutputNumerical>(client, *frame);
        page->set_password_OK_for_Zel_ID(true);
    }
    void cleanup()
    {
        page.reset();
        frame.reset();
    }

    void sameDeviceNeverSignals()
    {
        CheckID watch(*page, nullptr, 100ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        QTRY_VERIFY_WITH_TIMEOUT(watch.checks() >= 5, 30000);  // asked several times, never told
        QCOMPARE(spy.count(), 0);
        QVERIFY(watch.isRunning());
    }

    void anotherDeviceSignalsOnceAndEnds()
    {
        CheckID watch(*page, nullptr, 50ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(QDeadlineTimer(30000)));  // ends by itself after reporting
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), false);
        QVERIFY(!watch.running);
    }

    // A stop right after the start, before the thread has even run, is not lost.
    void stoppedBeforeItRunsNeverAsks()
    {
        CheckID watch(*page, nullptr, 100ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        page->set_password_OK_for_Zel_ID(false);
        watch.startWatch();
        watch.stopWatch();
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 0);
    }

    void stoppedDuringStartDelayNeverAsks()
    {
        CheckID watch(*page, nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        QTRY_VERIFY(watch.isRunning());
        watch.stopWatch();  // logout within the start delay
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 0);
    }

    void restartWhileRunningKeepsOneThreadWatching()
    {
        CheckID watch(*page, nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.startWatch();
        watch.stopWatch();   // logout...
        watch.startWatch();  // ...and a new login before the delay ends: the same thread goes on
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
        QCOMPARE(spy.count(), 1);
    }

    // After it reported, the watch has ended; the next login watches again.
    void startAfterTheWatchEndedWatchesAgain()
    {
        CheckID watch(*page, nullptr, 10ms, 10ms);
        // Counted on this thread, as the main window receives the report (queued).
        int reports = 0;
        QObject receiver;  // goes before the counter, and with it any report still queued
        connect(
            &watch, &CheckID::my_signal, &receiver, [&reports] { ++reports; }, Qt::QueuedConnection);
        page->set_password_OK_for_Zel_ID(false);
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
        CheckID watch(*page, nullptr, 3600s, 20ms);
        watch.startWatch();
        QTRY_VERIFY(watch.isRunning());
        watch.shutdown();
        QVERIFY(watch.wait(QDeadlineTimer(30000)));
    }
};

QTEST_MAIN(TestCheckID)
#include "test_check_id.moc"
