#pragma once
#include <QGroupBox>

class QTextEdit;

// The "STATUS" frame around the console box of the settings page.
class DebugWindow : public QGroupBox {
    Q_OBJECT
public:
    static const QString frameStyle;

    explicit DebugWindow(QTextEdit* debugOutput, QWidget* parent = nullptr);

    void update_text();

private:
    void geometry();
    void appearance();

    QTextEdit* debugOutput;
};
