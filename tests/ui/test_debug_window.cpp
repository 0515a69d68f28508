// The console box keeps a bounded number of paragraphs, however long the tool runs.
#include "DebugWindow.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

class TestDebugWindow : public QObject {
    Q_OBJECT

private slots:
    // More lines than the console keeps: the newest stay, in order, and no undo history grows.
    void consoleKeepsTheNewestParagraphs()
    {
        auto* console = new QTextEdit;
        DebugWindow window(console);  // takes the console into its layout
        const int extra = 50;
        const int total = DebugWindow::consoleParagraphs + extra;
        QTextCursor cursor(console->document());
        for (int line = 0; line < total; ++line) {
            cursor.movePosition(QTextCursor::End);
            if (line > 0)
                cursor.insertBlock();
            cursor.insertText(QString("line %1").arg(line));
        }
        QTextDocument* document = console->document();
        QCOMPARE(document->blockCount(), DebugWindow::consoleParagraphs);
        QCOMPARE(document->firstBlock().text(), QString("line %1").arg(extra));
        QCOMPARE(document->lastBlock().text(), QString("line %1").arg(total - 1));
        QVERIFY(!document->isUndoRedoEnabled());
        QCOMPARE(document->availableUndoSteps(), 0);
    }
};

QTEST_MAIN(TestDebugWindow)
#include "test_debug_window.moc"
