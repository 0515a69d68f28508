#include "DebugWindow.h"

#include "FieldLayout.h"
#include "GroupStyles.h"
#include "Language.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

const QString DebugWindow::frameStyle = GroupStyles::titled(0);

DebugWindow::DebugWindow(QTextEdit* debugOutput, QWidget* parent) : QGroupBox(parent), debugOutput(debugOutput)
{
    geometry();
    appearance();
    update_text();
}

void DebugWindow::geometry()
{
    setObjectName("debugWindow");
    // The oldest paragraphs go first; a block limit also switches the undo history off.
    debugOutput->document()->setMaximumBlockCount(consoleParagraphs);
    // The box follows its newest line while it shows the end; a user who scrolled up to read
    // stays where they are. The range grows after the document's layout, not at the insertion.
    QScrollBar* bar = debugOutput->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followEnd_)
            bar->setValue(maximum);
    });
    auto* grid = new QGridLayout(this);
    grid->addWidget(debugOutput, 0, 0);
}

void DebugWindow::appearance()
{
    setStyleSheet(frameStyle);
    FieldLayout::applyFont(this);
    // However small the user makes the box, the latest lines stay readable without scrolling.
    debugOutput->setMinimumHeight(consoleHeightFor(minimumLines));
}

int DebugWindow::consoleHeightFor(int lines) const
{
    const QFontMetrics metrics(debugOutput->document()->defaultFont());
    const int margins = 2 * (int(std::ceil(debugOutput->document()->documentMargin())) + debugOutput->frameWidth());
    return lines * (metrics.lineSpacing() + 1) + margins;
}

int DebugWindow::heightFor(int lines) const
{
    // The frame's title and margins around the console come on top of the console's own height.
    return minimumSizeHint().height() - debugOutput->minimumHeight() + consoleHeightFor(lines);
}

void DebugWindow::update_text() { setTitle(Language::instance().translate("STATUS")); }
