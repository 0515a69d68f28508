#pragma once
#include "ConsoleStreamBuffer.h"

#include <QPointer>
#include <QString>
#include <QTextEdit>

#include <streambuf>

class InMain;

// Turns std::cout (and with it custom_print) into the console box: every flushed write becomes a
// new paragraph, appended on the GUI thread through the executor. Until install() the text goes
// to the process's real standard output; standard error is never redirected.
class TextRedirecor {
public:
    // Both live on the GUI thread and outlive the redirection.
    TextRedirecor(QTextEdit* widget, InMain* executor);
    ~TextRedirecor();
    TextRedirecor(const TextRedirecor&) = delete;
    TextRedirecor& operator=(const TextRedirecor&) = delete;

    // GUI thread, while no other thread prints: swapping the stream's buffer is not thread-safe.
    void install();
    // Puts the original buffer back; text written but not yet flushed still reaches the console.
    void uninstall();
    bool installed() const { return original != nullptr; }

    // Any thread: asks the executor to append `text` as a new paragraph.
    void write(const QString& text);

private:
    QPointer<QTextEdit> widget;  // copied into each queued call, read on the GUI thread only
    InMain* executor;
    ConsoleStreamBuffer buffer;
    std::streambuf* original = nullptr;
};
