#pragma once
#include <QGroupBox>

class QTextEdit;

// The "STATUS" frame around the console box, docked below the tab pages.
class DebugWindow : public QGroupBox {
    Q_OBJECT
public:
    static const QString frameStyle;
    // Paragraphs the console keeps: a tool left running for weeks must not hold every line it
    // ever printed (nor an undo history of them).
    static constexpr int consoleParagraphs = 5000;
    // Lines the console shows without scrolling at the first start where the screen has room,
    // and at the least, however small the user makes it.
    static constexpr int shownLines = 6;
    static constexpr int minimumLines = 4;

    explicit DebugWindow(QTextEdit* debugOutput, QWidget* parent = nullptr);

    void update_text();
    // The frame's height when its console shows `lines` lines.
    int heightFor(int lines) const;

private:
    void geometry();
    void appearance();
    int consoleHeightFor(int lines) const;

    QTextEdit* debugOutput;
    bool followEnd_ = true;  // the box shows its last line
};
