#include "ProgressThread.h"

#include <QtTest>
#include <memory>

using namespace std::chrono;

// The counts arrive queued on the test's thread, as they reach a panel; `finished` comes after the
// last of them.
class TestProgressThread : public QObject {
    Q_OBJECT
    QList<int> values;
    bool finished = false;

    std::unique_ptr<ProgressThread> started(int total_sec, milliseconds period)
    {
        values.clear();
        finished = false;
        auto progress = std::make_unique<ProgressThread>(total_sec, nullptr, period);
        connect(
            progress.get(), &ProgressThread::_signal, this, [this](int percent) { values << percent; },
            Qt::QueuedConnection);
        connect(
            progress.get(), &ProgressThread::finished, this, [this] { finished = true; }, Qt::QueuedConnection);
        progress->start();
        return progress;
    }

private slots:
    void countsToHundred_data()
    {
        QTest::addColumn<int>("total_sec");
        QTest::addColumn<QList<int>>("head");  // the first values
        QTest::addColumn<int>("count");
        QTest::newRow("a boost") << 300 << QList<int>{0, 0, 0, 1, 1, 1, 2} << 301;
        QTest::newRow("three") << 3 << QList<int>{0, 33, 66, 100} << 4;
        QTest::newRow("one") << 1 << QList<int>{0, 100} << 2;
        QTest::newRow("none") << 0 << QList<int>{100} << 1;
    }
    void countsToHundred()
    {
        QFETCH(int, total_sec);
        QFETCH(QList<int>, head);
        QFETCH(int, count);
        const auto progress = started(total_sec, milliseconds(1));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
        QCOMPARE(values.size(), count);
        QCOMPARE(values.mid(0, head.size()), head);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(values.last(), 100);
    }

    // A count that would next wake in an hour ends as soon as it is stopped, without another value.
    void stopEndsTheCountAtOnce()
    {
        const auto progress = started(300, hours(1));
        progress->stop();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
        QVERIFY(values.isEmpty());
    }

    // Destroying a running count stops and joins it rather than waiting out its hour.
    void destroyingStopsTheCount()
    {
        auto progress = started(300, hours(1));
        progress.reset();
        QVERIFY(values.isEmpty());
    }
};

QTEST_MAIN(TestProgressThread)
#include "test_progress_thread.moc"
