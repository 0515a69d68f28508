#include "CustomPrint.h"
#include "DebugWindow.h"
#include "InMain.h"
#include "TextRedirecor.h"
#include "UserInput.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(std::function<void()>)

namespace {
QStringList paragraphs(const QTextEdit& console)
{
    QStringList list;
    if (console.document()->isEmpty())
        return list;
    for (QTextBlock block = console.document()->begin(); block.isValid(); block = block.next())
        list << block.text();
    return list;
}

const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d : ");
}  // namespace

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void callsRunLaterOnGuiThreadInOrder()
    {
        InMain executor;
        std::vector<int> ran;
        executor.call([&] { ran.push_back(1); });
        executor.call([&](int a, int b) { ran.push_back(a + b); }, 1, 1);
        // Queued even from the GUI thread: nothing runs inside the caller.
        QVERIFY(ran.empty());
        QVERIFY(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
        QCOMPARE(ran, (std::vector<int>{1, 2}));
    }

    void writesBecomeParagraphs_data()
    {
        QTest::addColumn<std::function<void()>>("writes");
        QTest::addColumn<QStringList>("expected");  // "^" rows are patterns
        QTest::newRow("timestamped message is one paragraph")
            << std::function<void()>([] { custom_print("Gas OK"); }) << QStringList{"^\\d\\d:\\d\\d:\\d\\d : Gas OK$"};
        QTest::newRow("line ending gives an empty paragraph after the text")
            << std::function<void()>([] { std::cout << "ErrModbusCom" << std::endl; })
            << QStringList{"ErrModbusCom", ""};
        QTest::newRow("each flush is its own paragraph")
            << std::function<void()>([] { std::cout << "a" << std::flush << 1 << 2 << std::flush; })
            << QStringList{"a", "12"};
        QTest::newRow("markup-like text shows as written")
            << std::function<void()>([] { std::cout << "x < y <b>bold</b> &amp;" << std::flush; })
            << QStringList{"x < y <b>bold</b> &amp;"};
        QTest::newRow("unflushed text still arrives when the redirection ends")
            << std::function<void()>([] { std::cout << "pending"; }) << QStringList{"pending"};
    }
    void writesBecomeParagraphs()
    {
        QFETCH(std::function<void()>, writes);
        QFETCH(QStringList, expected);
        QTextEdit console;
        InMain executor;
        {
            TextRedirecor redirector(&console, &executor);
            redirector.install();
            writes();
        }
        QVERIFY(QTest::qWaitFor([&] { return paragraphs(console).size() >= expected.size(); }, 5000));
        const QStringList shown = paragraphs(console);
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            if (expected[i].startsWith('^'))
                QVERIFY2(QRegularExpression(expected[i]).match(shown[i]).hasMatch(), qPrintable(shown[i]));
            else
                QCOMPARE(shown[i], expected[i]);
        }
    }

    void installAndUninstall()
    {
        QTextEdit console;
        InMain executor;
        std::streambuf* const original = std::cout.rdbuf();
        custom_print("before installation");
        {
            TextRedirecor redirector(&console, &executor);
            redirector.install();
            QVERIFY(std::cout.rdbuf() != original);
            custom_print("shown");
            redirector.uninstall();
            QCOMPARE(std::cout.rdbuf(), original);
            custom_print("after uninstall");
            redirector.install();
            std::cout << "shown again" << std::flush;
        }  // destroyed while installed
        QCOMPARE(std::cout.rdbuf(), original);
        std::cout << "after destruction" << std::flush;

        // The console gets its text by queued calls, in order: once the last expected paragraph is
        // there, anything written after it has been posted too.
        QTRY_VERIFY_WITH_TIMEOUT(paragraphs(console).size() >= 2, 5000);
        QCoreApplication::sendPostedEvents();
        const QStringList shown = paragraphs(console);
        QCOMPARE(shown.size(), 2);
        QVERIFY(stamp.match(shown[0]).hasMatch());
        QVERIFY(shown[0].endsWith(" : shown"));
        QCOMPARE(shown[1], QString("shown again"));
    }

    void threadsAndGuiThreadKeepTheirOrder()
    {
        constexpr int threads = 4;
        constexpr int perThread = 200;
        constexpr int fromGui = 100;
        QTextEdit console;
        InMain executor;
        TextRedirecor redirector(&console, &executor);
        redirector.install();

        // Sequenced messages take a number and write under one lock, so their write order is
        // known; the others race freely and are written in pieces to show nothing mixes.
        std::mutex orderMutex;
        int sequence = 0;
        auto sequenced = [&](const QString& who, int k) {
            std::lock_guard<std::mutex> guard(orderMutex);
            custom_print(QString("%1 k%2 s%3").arg(who).arg(k).arg(sequence++));
        };
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int k = 0; k < perThread; ++k) {
                    if (k % 2 == 0)
                        sequenced(QString("t%1").arg(t), k);
                    else
                        std::cout << 't' << t << " k" << k << " s" << '-' << std::flush;
                }
            });
        for (int k = 0; k < fromGui; ++k)
            sequenced("gui", k);
        workers.clear();  // joins
        redirector.uninstall();

        const int total = threads * perThread + fromGui;
        QVERIFY(QTest::qWaitFor([&] { return paragraphs(console).size() >= total; }, 5000));
        const QStringList shown = paragraphs(console);
        QCOMPARE(shown.size(), total);

        const QRegularExpression message("^(?:\\d\\d:\\d\\d:\\d\\d : )?(t\\d|gui) k(\\d+) s(\\d+|-)$");
        std::map<QString, int> nextK;
        int nextSequence = 0;
        for (const QString& paragraph : shown) {
            const auto match = message.match(paragraph);
            QVERIFY2(match.hasMatch(), qPrintable(paragraph));
            const QString who = match.captured(1);
            const int k = match.captured(2).toInt();
            QCOMPARE(k, nextK[who]);
            nextK[who] = k + 1;
            if (match.captured(3) != "-") {
                QVERIFY(stamp.match(paragraph).hasMatch());
                QCOMPARE(match.captured(3).toInt(), nextSequence++);
            }
        }
        QCOMPARE(nextSequence, threads * perThread / 2 + fromGui);
    }

    // The status box as the settings page shows it, on a tab of its own: while it shows its end,
    // each new line comes into view without scrolling, also the lines printed while another tab
    // was shown; once the user has scrolled up to read, it stays put until the user scrolls back
    // down to the end.
    void statusBoxFollowsItsNewestLine()
    {
        auto* console = new QTextEdit;
        console->setReadOnly(true);
        QTabWidget tabs;
        tabs.addTab(new QWidget, "Login");
        tabs.addTab(new DebugWindow(console), "Settings");
        tabs.resize(600, 250);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        InMain executor;
        TextRedirecor redirector(console, &executor);
        redirector.install();
        QScrollBar* bar = console->verticalScrollBar();
        const auto lastLineShown = [console] {
            QTextCursor end(console->document());
            end.movePosition(QTextCursor::End);
            return console->isVisible() && console->viewport()->rect().contains(console->cursorRect(end));
        };
        const auto print = [&](int from, int count) {
            for (int line = from; line < from + count; ++line)
                custom_print(QString("line %1").arg(line));
            QTRY_COMPARE(console->document()->lastBlock().text().section(" : ", 1),
                         QString("line %1").arg(from + count - 1));
        };

        print(0, 30);  // while the user looks at another tab
        testsupport::clickTab(&tabs, 1);
        QTRY_VERIFY(lastLineShown());
        for (int line = 30; line < 40; ++line) {
            print(line, 1);
            QTRY_VERIFY2(lastLineShown(), qPrintable(QString("line %1").arg(line)));
        }
        QVERIFY(bar->maximum() > 0);

        // Up one page with a click above the handle, as a user does to read an earlier line.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY(handle.top() > 2);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, handle.top() - 2));
        QTRY_VERIFY(bar->value() < bar->maximum());
        const int readingAt = bar->value();
        print(40, 10);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(bar->value(), readingAt);
        QVERIFY(!lastLineShown());

        // Back at the end, the box follows again.
        QTest::keyClick(bar, Qt::Key_End);
        QTRY_COMPARE(bar->value(), bar->maximum());
        for (int line = 50; line < 60; ++line) {
            print(line, 1);
            QTRY_VERIFY2(lastLineShown(), qPrintable(QString("line %1").arg(line)));
        }
    }
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
