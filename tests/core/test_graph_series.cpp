// The graph's point window: a live graph runs for days, so the series and the storage behind it
// must stay bounded however many points pass through.
#include "GraphSeries.h"

#include <QtTest>

class TestGraphSeries : public QObject {
    Q_OBJECT

private slots:
    // A day of points through a one-hour window: the newest maxNbValues + 1 stay, numbered on,
    // and the list's storage does not grow with the points that passed.
    void windowStaysBounded()
    {
        GraphSeries series(3600, true);
        qsizetype capacityAfterFirstFill = 0;
        for (int i = 1; i <= 86400; ++i) {
            series.append(i * 0.5);
            if (i == 2 * 3601)
                capacityAfterFirstFill = series.points().capacity();
        }
        QCOMPARE(series.size(), qsizetype(3601));
        QCOMPARE(series.points().first(), QPointF(86400 - 3600, (86400 - 3600) * 0.5));
        QCOMPARE(series.points().last(), QPointF(86400, 86400 * 0.5));
        QVERIFY2(series.points().capacity() <= capacityAfterFirstFill,
                 qPrintable(QString("%1 > %2").arg(series.points().capacity()).arg(capacityAfterFirstFill)));
    }

    // The shared copy the chart holds does not keep the window from dropping its oldest point.
    void sharedCopyDoesNotHoldPoints()
    {
        GraphSeries series(10, true);
        QList<QPointF> shown;
        for (int i = 1; i <= 1000; ++i) {
            series.append(i);
            shown = series.points();  // as the chart's replace() takes it
        }
        QCOMPARE(series.size(), qsizetype(11));
        QCOMPARE(shown.first().x(), 990.0);
    }

    void unlimitedKeepsEveryPointAndClearRestartsNumbering()
    {
        GraphSeries series(10, false);
        for (int i = 1; i <= 100; ++i)
            series.append(i);
        QCOMPARE(series.size(), qsizetype(100));
        series.clear();
        series.append(7);
        QCOMPARE(series.points().first(), QPointF(1, 7));
    }
};

QTEST_GUILESS_MAIN(TestGraphSeries)
#include "test_graph_series.moc"
