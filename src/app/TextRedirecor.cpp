#include "TextRedirecor.h"

#include "InMain.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <iostream>

namespace {
// As QTextEdit::append, but always plain text: a message holding "<" must show as written
// rather than be taken for markup.
void appendParagraph(QTextEdit* console, const QString& text)
{
    QScrollBar* bar = console->verticalScrollBar();
    const bool followEnd = bar->value() >= bar->maximum();
    QTextCursor cursor(console->document());
    cursor.movePosition(QTextCursor::End);
    if (!console->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    if (followEnd)
        bar->setValue(bar->maximum());
}
}  // namespace

TextRedirecor::TextRedirecor(QTextEdit* widget, InMain* executor)
    : widget(widget), executor(executor),
      buffer([this](const std::string& text) { write(QString::fromStdString(text)); })
{ }

TextRedirecor::~TextRedirecor() { uninstall(); }

void TextRedirecor::install()
{
    if (!installed())
        original = std::cout.rdbuf(&buffer);
}

void TextRedirecor::uninstall()
{
    if (!installed())
        return;
    std::cout.rdbuf(original);
    original = nullptr;
    buffer.flushAll();
}

void TextRedirecor::write(const QString& text)
{
    executor->call([console = widget, text] {
        if (console)
            appendParagraph(console, text);
    });
}
