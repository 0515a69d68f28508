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
    std::unique_ptr<ConnectionFrame> frame;
    std::unique_ptr<OutputNumerical> page;

private slots:
    void init()
    {
        frame = std::make_unique<ConnectionFrame>(Client::instance());
        page = std::make_unique<OutputNumerical>(Client::instance(), *frame);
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
        watch.start();
        QTest::qWait(400);
        QCOMPARE(spy.count(), 0);
        QVERIFY(watch.isRunning());
    }

    void anotherDeviceSignalsOnceAndEnds()
    {
        CheckID watch(*page, nullptr, 50ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.start();
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(2000));  // ends by itself after reporting
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), false);
        QVERIFY(!watch.running);
    }

    void stoppedDuringStartDelayNeverAsks()
    {
        CheckID watch(*page, nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.start();
        QTest::qWait(50);
        watch.running = false;  // logout within the start delay
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(2000));
        QCOMPARE(spy.count(), 0);
    }

    void restartWhileRunningKeepsOneThreadWatching()
    {
        CheckID watch(*page, nullptr, 200ms, 20ms);
        QSignalSpy spy(&watch, &CheckID::my_signal);
        watch.start();
        QTest::qWait(50);
        watch.running = false;  // logout...
        watch.running = true;   // ...and a new login before the delay ends: same thread goes on
        page->set_password_OK_for_Zel_ID(false);
        QVERIFY(watch.wait(2000));
        QCOMPARE(spy.count(), 1);
    }

    void shutdownInterruptsTheWait()
    {
        CheckID watch(*page, nullptr, 60s, 20ms);
        watch.start();
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        watch.shutdown();
        QVERIFY(watch.wait(2000));
        QVERIFY(timer.elapsed() < 1000);
    }
};

QTEST_MAIN(TestCheckID)
#include "test_check_id.moc"
