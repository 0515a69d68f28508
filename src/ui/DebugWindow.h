#pragma once
#include <QGroupBox>

class QTextEdit;

// The "STATUS" frame around the console box of the settings page.
class DebugWindow : public QGroupBox {
    Q_OBJECT
public:
    static const QString frameStyle;
    // Paragraphs the console keeps: a tool left running for weeks must not hold every line it
    // ever printed (nor an undo history of them).
    static constexpr int consoleParagraphs = 5000;
    // Lines the console shows without scrolling.
    static constexpr int shownLines = 6;

    explicit DebugWindow(QTextEdit* debugOutput, QWidget* parent = nullptr);

    void update_text();

private:
    void geometry();
    void appearance();

    QTextEdit* debugOutput;
    bool followEnd_ = true;  // the box shows its last line
};
