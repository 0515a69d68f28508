#pragma once
#include <QWidget>

class FormController;
class InfoLabel;
class QLabel;
class QLineEdit;

// A titled edit line. User edits (never text set by the program) enable the configuration
// form's Apply button.
class LineLabel : public QWidget {
    Q_OBJECT
public:
    // `parent` is the controller, may be null. With `toggle` the line is a PasswordEdit that
    // starts empty: a remembered password is never put on screen by default. `width` has no
    // effect on the layout; `footer`, when given, sits below the edit line.
    explicit LineLabel(const QString& name, const QString& defaultText = {}, bool config = false,
                       FormController* parent = nullptr, bool toggle = false, bool info_popup = false,
                       const QString& info_text = "Body", int width = 200, QWidget* footer = nullptr);

    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;    // a PasswordEdit with `toggle`
    InfoLabel* info_label = nullptr;  // null without the information icon

private slots:
    void textEdited();

private:
    void geometry();
    void control();
    void appearance();

    QString name;
    QString defaultText;
    bool config;
    FormController* controller;
    bool toggle;
    bool info_popup;
    QString info_text;
    QWidget* footer;
};
