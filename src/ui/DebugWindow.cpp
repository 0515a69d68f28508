#include "DebugWindow.h"

#include "FieldLayout.h"
#include "GroupStyles.h"
#include "Language.h"

#include <QGridLayout>
#include <QTextDocument>
#include <QTextEdit>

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
    auto* grid = new QGridLayout(this);
    grid->addWidget(debugOutput, 0, 0);
}

void DebugWindow::appearance()
{
    setStyleSheet(frameStyle);
    FieldLayout::applyFont(this);
}

void DebugWindow::update_text() { setTitle(Language::instance().translate("STATUS")); }
