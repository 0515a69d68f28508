// The output page's graph: the point per snapshot, its range, the controls above it. Snapshots go
// straight into setData, as the page's slot hands them on.
#include "Client.h"
#include "ConnectionFrame.h"
#include "ConsoleCapture.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSession.h"
#include "MyQComboBox.h"
#include "OutputNumerical.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>
#include <memory>

using testsupport::ConsoleCapture;

namespace {
// Looks the keyword up in the language current at the time of the call, so after a language switch
// the expected texts follow the new language.
QString text(const char* keyword) { return Language::instance().translate(keyword); }
}  // namespace

// QtTest runs the private slots. The client and frame are made once in initTestCase(), the session
// and page anew for each test and each scenario row. Snapshots are handed over synchronously, so a
// check may follow right after snapshot() returns; only the return of the locked buttons needs the
// event loop.
class TestOutputGraph : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;
    std::unique_ptr<ConnectionFrame> frame;
    std::unique_ptr<LiveSession> session;  // not started: the test hands the data over
    std::unique_ptr<OutputNumerical> page;
    // Holds the tables the scenarios write, and gives the missing-table test a path where no file
    // exists.
    QTemporaryDir dir;

    // The device's settings as the next snapshot reports them.
    int unit = 1;
    // The page matches this form against the table's own spelling: "[15:15]" finds a row that says
    // "15/15".
    QString reference = "[15:15]";

    // The page's parts as a user finds them: by their names, and the chart the graph view shows.
    DropDownLabel* outputDropDown() const { return page->findChild<DropDownLabel*>("outputDropDown"); }
    LineLabel* minLineLabel() const { return page->findChild<LineLabel*>("minLineLabel"); }
    LineLabel* maxLineLabel() const { return page->findChild<LineLabel*>("maxLineLabel"); }
    QPushButton* applyButton() const { return page->findChild<QPushButton*>("applyButton"); }
    QPushButton* restoreButton() const { return page->findChild<QPushButton*>("restoreButton"); }
    QChartView* plotView() const { return page->findChild<QChartView*>("plotView"); }
    QChart* plot() const { return plotView()->chart(); }
    // value(0) gives null for an empty list, and the cast passes null on.
    QLineSeries* curve() const { return qobject_cast<QLineSeries*>(plot()->series().value(0)); }
    QValueAxis* axisX() const { return qobject_cast<QValueAxis*>(plot()->axes(Qt::Horizontal).value(0)); }
    QValueAxis* axisY() const { return qobject_cast<QValueAxis*>(plot()->axes(Qt::Vertical).value(0)); }

    // Delivers one value together with the settings. The unit and reference are read here, so a
    // changed setting reaches the page only with the next snapshot.
    void snapshot(const QString& key, double value)
    {
        SnapshotMap data;
        data.insert(key, value);
        SnapshotMap params;
        params.insert("ReferenceConditions", reference);
        params.insert("Status1Register", QString("0b0000000000000000"));
        params.insert("Unit", (long long)unit);
        page->setData(data, params);
    }
    // Reads the key by position: the drop-down must list its entries in the order of
    // Defines::outputValues.
    QString selected() { return Defines::outputValues[outputDropDown()->dropDown->currentIndex()]; }
    QList<QPointF> points() { return curve()->points(); }

    // One step of a scenario: "select KEY", "unit N", "reference TEXT", "table ROWS" (rows split by
    // '|'), "snap VALUE [TIMES]" (the selected value), "apply MIN MAX" (an empty field is "-"),
    // "restore"; checks start with '=': "= y VALUE" (last point), "= points N", "= x FIRST LAST",
    // "= fields MIN MAX", "= console KEYWORD", "= range MIN MAX" (the stored range).
    void run(const QString& step, ConsoleCapture& console)
    {
        // Words are split at single spaces, so an argument cannot contain one; only "table" joins
        // its words again.
        const QStringList w = step.split(' ');
        const QString& op = w[0];
        if (op == "select") {
            // A misspelt key gives index -1 here, not a failed step.
            outputDropDown()->dropDown->setCurrentIndex(int(Defines::outputValues.indexOf(w[1])));
        } else if (op == "unit") {
            unit = w[1].toInt();
        } else if (op == "reference") {
            reference = w[1];
        } else if (op == "table") {
            // Truncating replaces the table of an earlier step, and the file is closed before the
            // page opens it by name, so all rows are on disk by then.
            QFile file(dir.filePath("AnalogMinMax.csv"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(w.mid(1).join(' ').replace('|', '\n').toUtf8());
            file.close();
            QVERIFY(page->read_analog_min_max_csv(file.fileName()));
        } else if (op == "snap") {
            for (int i = 0, n = w.value(2, "1").toInt(); i < n; ++i)
                snapshot(selected(), w[1].toDouble());
        } else if (op == "apply") {
            // An empty word would be easy to miss in a step, so "-" stands for it. Only the lone
            // sign is replaced: "-10" would be typed as it is.
            minLineLabel()->lineEdit->setText(w[1] == "-" ? QString() : w[1]);
            maxLineLabel()->lineEdit->setText(w[2] == "-" ? QString() : w[2]);
            applyButton()->click();
        } else if (op == "restore") {
            // click() does nothing on a disabled button, and this one stays disabled for a while
            // after use, so a second "restore" straight after the first would have no effect.
            restoreButton()->click();
        } else if (op == "=" && w[1] == "y") {
            // A failed QVERIFY returns from run(), so last() is not reached with an empty list.
            QVERIFY(!points().isEmpty());
            QCOMPARE(points().last().y(), w[2].toDouble());
        } else if (op == "=" && w[1] == "points") {
            QCOMPARE(points().size(), w[2].toInt());
        } else if (op == "=" && w[1] == "x") {
            // Needs at least one point, which is why the rows check "= points" first. Besides both
            // ends, the loop below demands steps of exactly 1, so a gap in the middle fails too.
            QCOMPARE(points().first().x(), w[2].toDouble());
            QCOMPARE(points().last().x(), w[3].toDouble());
            for (int i = 1; i < points().size(); ++i)
                QCOMPARE(points()[i].x(), points()[i - 1].x() + 1);
        } else if (op == "=" && w[1] == "fields") {
            // Compared as text, so the format counts: looked-up limits read "26.0", the fallback
            // "-10", and typed ones stay as typed.
            QCOMPARE(minLineLabel()->lineEdit->text(), w[2]);
            QCOMPARE(maxLineLabel()->lineEdit->text(), w[3]);
        } else if (op == "=" && w[1] == "console") {
            // The text up to its first placeholder.
            const QString printed = text(qPrintable(w[2])).section('%', 0, 0);
            QVERIFY2(console.text().contains(printed), qPrintable(console.text()));
        } else if (op == "=" && w[1] == "range") {
            // Without a stored range NAN takes its place, which equals no expected limit, so the
            // check fails instead of reading an empty optional.
            QCOMPARE(page->plotRange().value_or(AnalogMinMax::Range{NAN, NAN}).min, w[2].toDouble());
            QCOMPARE(page->plotRange().value_or(AnalogMinMax::Range{NAN, NAN}).max, w[3].toDouble());
        } else {
            // Keeps a misspelt step from passing as one that checked nothing.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        QVERIFY(dir.isValid());
        client = std::make_unique<Client>();
        frame = std::make_unique<ConnectionFrame>(*client);
    }
    void init()
    {
        // The client outlives the tests. A reset left pending, as absentValueAddsNothing() leaves
        // one, would otherwise swallow the first point of the next test.
        client->take_graph_reset();
        unit = 1;
        reference = "[15:15]";
        session = std::make_unique<LiveSession>(*client);
        page = std::make_unique<OutputNumerical>(*client, *session, nullptr, std::chrono::milliseconds(50));
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        page.reset();
        session.reset();
        // The language object is shared by all tests; restoring it here also covers a language
        // test that stopped halfway.
        Language::instance().current_language = 1;
    }

    // Each row starts on a fresh page with Hs selected, unit code 1 and reference "[15:15]". After
    // a "select" that changes the value, the first "snap" only empties the graph and looks the
    // range up; the second gives the first point.
    void scenarios_data()
    {
        QTest::addColumn<QStringList>("steps");
        auto row = [](const char* name, QStringList steps) { QTest::newRow(name) << steps; };
        // Snapshot 3602 pushes out the point at x = 1; the rest keep their x, so 2 to 3602 are
        // again 3601 points.
        row("bound of 3600 + 1 points, x runs on",
            {"snap 40 3601", "= points 3601", "= x 1 3601", "snap 41", "= points 3601", "= x 2 3602", "= y 41"});
        row("CO2 above the range drawn at its maximum",
            {"select CO2", "snap 1", "apply 0 10", "= console InfoPlotMinMax", "snap 12.5", "= y 10"});
        // Applied before any snapshot, the range still holds at the first one, which does not
        // replace it with the looked-up default.
        row("Hs below the range drawn at its minimum", {"apply 30 50", "snap 12", "= y 30"});
        row("O2 marker drawn at the range's minimum", {"select O2", "snap 0", "snap -1", "= y 0"});
        row("Temperature 80 not clamped",
            {"select Temperature", "reference [99:0]", "snap 20", "= fields -10 60", "snap 80", "= y 80"});
        // 100000 / 100 = 1000, which lies within the limits of 800 and 1200 given in the shown
        // unit.
        row("Pressure per hundred under unit code 2",
            {"unit 2", "select Pressure", "snap 100000", "= fields 800.0 1200.0", "snap 100000", "= y 1000"});
        row("Pressure as it is under unit code 3", {"unit 3", "select Pressure", "snap 1", "snap 14.7", "= y 14.7"});
        // The minimum must be below the maximum. A refused pair stays in the fields while the
        // stored range remains 26 to 46.
        row("equal limits: WarnPlotMin, range kept",
            {"snap 40", "apply 5 5", "= console WarnPlotMin", "= range 26 46", "= fields 5 5"});
        row("empty minimum: WarnPlotNum", {"snap 40", "apply - 50", "= console WarnPlotNum", "= range 26 46"});
        row("lone sign: WarnPlotNum", {"snap 40", "apply + 50", "= console WarnPlotNum"});
        row("applied range clamps later points only",
            {"snap 45", "apply 30 40", "= range 30 40", "snap 45", "= points 2", "= y 40"});
        // Both rows fit CO2 at 15/15; the limits 1 and 2 come from the upper one.
        row("first matching table row wins",
            {"table CO2;15/15;_;1;2|CO2;15/15;_;3;4", "select CO2", "snap 1", "= fields 1.0 2.0", "= range 1 2"});
        row("no table row: -10 to 60", {"table HHV;15/15;MJ/m3;1;2", "select N2", "snap 1", "= fields -10 60"});
        row("unit code outside 1 to 4: -10 to 60", {"unit 7", "snap 40", "= fields -10 60"});
        // The five Hs points outlast the selection itself. The next snapshot clears them, adds no
        // point of its own and shows the limits of H2; the one after starts again at x = 1.
        row("selection change empties one snapshot later",
            {"snap 40 5", "select H2", "= points 5", "snap 1", "= points 0", "= fields 0.0 30.0", "snap 2",
             "= points 1", "= x 1 1", "= y 2"});
        // Restore takes effect with the next snapshot, which brings back 26 to 46 and adds its
        // point to the existing one.
        row("restore looks the default up again, curve stays",
            {"snap 40", "apply 0 100", "restore", "= console InfoSettingDefaultMinMax", "snap 41", "= fields 26.0 46.0",
             "= points 2"});
        row("unit change alone keeps the range", {"snap 40", "unit 2", "snap 11", "= range 26 46"});
    }
    void scenarios()
    {
        QFETCH(QStringList, steps);
        ConsoleCapture console;
        for (const QString& step : steps) {
            // A failed check inside run() only leaves run(), so the loop has to ask for the
            // failure itself, or the later steps would still run.
            run(step, console);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable("at step: " + step));
        }
    }

    // The configuration form's Apply empties the graph at the next snapshot, point included.
    void resetFlagFromElsewhere()
    {
        snapshot("Hs", 40);
        snapshot("Hs", 40);
        client->request_graph_reset();
        snapshot("Hs", 40);
        QVERIFY(points().isEmpty());
        // The snapshot that emptied the graph also took the request, so the next one draws
        // normally, from x = 1.
        QVERIFY(!client->graph_reset_requested());
        snapshot("Hs", 41);
        QCOMPARE(points(), QList<QPointF>{QPointF(1, 41)});
    }

    // A snapshot without the selected value adds no point and leaves a pending reset pending.
    void absentValueAddsNothing()
    {
        snapshot("Hs", 40);
        // Choosing another value requests the reset through the same client flag that the
        // configuration form uses.
        outputDropDown()->dropDown->setCurrentIndex(int(Defines::outputValues.indexOf("O2")));
        snapshot("Hs", 40);
        // The limits of O2 are looked up even though the snapshot lacks its value; only the reset
        // waits for a snapshot that has it.
        QCOMPARE(minLineLabel()->lineEdit->text(), QString("0.0"));
        QCOMPARE(points().size(), 1);
        QVERIFY(client->graph_reset_requested());
    }

    // Infinity must be dropped, not drawn at the maximum as a finite value above the range would
    // be.
    void nonFiniteValueAddsNoPoint()
    {
        snapshot("Hs", 40);
        snapshot("Hs", std::numeric_limits<double>::quiet_NaN());
        snapshot("Hs", std::numeric_limits<double>::infinity());
        QCOMPARE(points().size(), 1);
    }

    void plotSetUp()
    {
        QCOMPARE(plot()->title(), QString("Hs"));
        QCOMPARE(plot()->series().size(), 1);
        QCOMPARE(plotView()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(plotView()->rubberBand(), QChartView::NoRubberBand);
        QVERIFY(!plotView()->isInteractive());
        QCOMPARE(axisX()->labelsFont().pixelSize(), 20);
        QCOMPARE(axisY()->labelsFont().pixelSize(), 20);
        QCOMPARE(curve()->pen().color(), QColor(Defines::colors[1]));
        // The fields stay empty until the first snapshot, since the lookup needs its unit and
        // reference.
        QVERIFY(minLineLabel()->lineEdit->text().isEmpty());
        snapshot("Hs", 40);
        // The looked-up range with a little room; an applied one with a tenth on each side.
        QVERIFY(axisY()->min() < 26 && axisY()->min() > 25);
        minLineLabel()->lineEdit->setText("0");
        maxLineLabel()->lineEdit->setText("10");
        page->on_MinMaxButton_clicked();
        // A tenth of the span 0 to 10 is 1, hence -1 and 11. The looked-up 26 to 46 gets less: a
        // tenth would put its lower end at 24, outside the bounds checked above.
        QCOMPARE(axisY()->min(), -1.0);
        QCOMPARE(axisY()->max(), 11.0);
    }

    // The slots are called directly, so the lock is visible at once; the release needs the event
    // loop, which QTRY_VERIFY keeps running.
    void buttonsLockAndReturn()
    {
        page->on_RestoreButton_clicked();
        QVERIFY(!restoreButton()->isEnabled());
        QCOMPARE(restoreButton()->text(), text("ApplyingValues"));
        page->on_MinMaxButton_clicked();
        QCOMPARE(applyButton()->text(), text("ApplyingValues"));
        QTRY_VERIFY(applyButton()->isEnabled());
        QTRY_VERIFY(restoreButton()->isEnabled());
        QCOMPARE(applyButton()->text(), text("Apply"));
        QCOMPARE(restoreButton()->text(), text("RestoreDefaultValues"));
    }

    // Fields and buttons are found by their visible titles; the graph says what it shows.
    void accessibleByTitles()
    {
        QCOMPARE(minLineLabel()->label->buddy(), minLineLabel()->lineEdit);
        QCOMPARE(minLineLabel()->label->text(), text("Minimum") + ":");
        QCOMPARE(maxLineLabel()->label->buddy(), maxLineLabel()->lineEdit);
        QCOMPARE(outputDropDown()->label->buddy(), outputDropDown()->dropDown);
        QAccessibleInterface* apply = QAccessible::queryAccessibleInterface(applyButton());
        QCOMPARE(apply->text(QAccessible::Name), text("Apply"));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(plotView());
        QCOMPARE(view->text(QAccessible::Name), text("Graph"));
        outputDropDown()->dropDown->setCurrentIndex(int(Defines::outputValues.indexOf("CO2")));
        // The description needs a range, and for a newly selected value that comes with a
        // snapshot.
        snapshot("CO2", 1);
        QCOMPARE(view->text(QAccessible::Description),
                 QString("%1 drawn over time, range 0.0 to 5.0.").arg(text("CO2")));
        minLineLabel()->lineEdit->setText("1");
        maxLineLabel()->lineEdit->setText("2");
        page->on_MinMaxButton_clicked();
        QVERIFY(view->text(QAccessible::Description).endsWith("range 1 to 2."));
    }

    // A language change retitles the controls and refills the list, which starts over with Hs.
    void languageChangeStartsOver()
    {
        outputDropDown()->dropDown->setCurrentIndex(int(Defines::outputValues.indexOf("CO2")));
        snapshot("CO2", 1);
        snapshot("CO2", 2);
        Language::instance().current_language = 2;
        // Setting the language does not retitle the page by itself; the checks below depend on
        // this call.
        page->update_text();
        QCOMPARE(outputDropDown()->dropDown->currentIndex(), 0);
        // Refilling must replace the entries; appending would raise the count.
        QCOMPARE(outputDropDown()->dropDown->count(), 16);
        QCOMPARE(outputDropDown()->label->text(), text("GraphicalOutput"));
        // Spelt out on purpose: text() would agree with the page even if neither had changed
        // language.
        QCOMPARE(applyButton()->text(), QString("Übernehmen"));
        QCOMPARE(restoreButton()->text(), text("RestoreDefaultValues"));
        QCOMPARE(maxLineLabel()->label->text(), text("Maximum") + ":");
        QCOMPARE(plot()->title(), text("Hs"));
        QVERIFY(!page->plotRange());
        snapshot("Hs", 40);
        // Starting over counts as a selection change, so this snapshot looks the range up but adds
        // no point.
        QVERIFY(points().isEmpty());
        QCOMPARE(minLineLabel()->lineEdit->text(), QString("26.0"));
    }

    // The failed read returns false, names the file once on the console and leaves no rows to
    // match: even Hs, otherwise 26 to 46, falls back to -10 to 60.
    void missingTableSaysSoOnce()
    {
        ConsoleCapture console;
        QVERIFY(!page->read_analog_min_max_csv(dir.filePath("nothing-here.csv")));
        QCOMPARE(console.count("nothing-here.csv"), 1);
        snapshot("Hs", 40);
        QCOMPARE(minLineLabel()->lineEdit->text(), QString("-10"));
        QCOMPARE(maxLineLabel()->lineEdit->text(), QString("60"));
    }
};

// Supplies the application object the widgets need and runs the slots in the order of their
// declaration.
QTEST_MAIN(TestOutputGraph)
#include "test_output_graph.moc"
