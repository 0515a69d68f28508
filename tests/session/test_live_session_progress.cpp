// The live session's counts of the procedures' durations: each procedure's percents arrive tagged
// with it, on the GUI thread, and a stopped count sends nothing more.
#include "Client.h"
#include "LiveSession.h"
#include "ProgressThread.h"

#include <QtTest>
#include <chrono>

using namespace std::chrono_literals;
using Procedure = LiveSession::Procedure;

class TestLiveSessionProgress : public QObject {
    Q_OBJECT
    Client client;

private slots:
    void bothProceduresCountedApart()
    {
        LiveSession session(client);
        QList<int> boost, validation;
        connect(&session, &LiveSession::progressed, this, [&](Procedure procedure, int percent) {
            (procedure == Procedure::Boost ? boost : validation) << percent;
        });
        QVERIFY(!session.progress(Procedure::Boost));
        session.startProgress(Procedure::Boost, 4, 5ms);
        session.startProgress(Procedure::Validation, 2, 5ms);
        QVERIFY(session.progress(Procedure::Boost));
        QCOMPARE(session.progress(Procedure::Boost)->total_sec, 4);
        QCOMPARE(session.progress(Procedure::Validation)->total_sec, 2);
        QTRY_COMPARE_WITH_TIMEOUT(boost, (QList<int>{0, 25, 50, 75, 100}), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(validation, (QList<int>{0, 50, 100}), 30000);
    }

    void stoppedCountSendsNothingMore()
    {
        LiveSession session(client);
        int counts = 0;
        connect(&session, &LiveSession::progressed, this, [&counts] { ++counts; });
        // Without the stop, an hour of counting.
        session.startProgress(Procedure::Validation, 3600, 1s);
        session.stopProgress(Procedure::Validation);  // joins
        QVERIFY(!session.progress(Procedure::Validation));
        QCoreApplication::processEvents();
        QCOMPARE(counts, 0);
    }

    // A new count of the same procedure replaces the running one; the other goes on.
    void restartReplacesTheCount()
    {
        LiveSession session(client);
        QList<int> boost;
        connect(&session, &LiveSession::progressed, this, [&](Procedure procedure, int percent) {
            if (procedure == Procedure::Boost)
                boost << percent;
        });
        session.startProgress(Procedure::Boost, 3600, 1s);
        const ProgressThread* first = session.progress(Procedure::Boost);
        session.startProgress(Procedure::Boost, 1, 5ms);
        QVERIFY(first);
        QCOMPARE(session.progress(Procedure::Boost)->total_sec, 1);
        QTRY_COMPARE_WITH_TIMEOUT(boost, (QList<int>{0, 100}), 30000);
    }
};

QTEST_GUILESS_MAIN(TestLiveSessionProgress)
#include "test_live_session_progress.moc"
