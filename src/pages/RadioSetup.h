#pragma once
#include <QWidget>

class FormController;
class NRadioButtons;
class QLineEdit;

// One moving average of the device: off or on, and over how many values.
class RadioSetup : public QWidget {
    Q_OBJECT
public:
    // `title` and `info_text` are keywords of the language table.
    RadioSetup(const QString& title, const QString& info_text, FormController* controller, QWidget* parent = nullptr);

    void update_text();

    // The checked entry: 0 off, 1 on; -1 when none is.
    int checkedIndex() const;
    // Shows the device's state (the read-back).
    void check(int index);
    QString count() const;
    void setCount(const QString& count);
    // Whether the user can change the count now: only while the average is on.
    bool countEditable() const;

signals:
    // The user, not the program, changed the checked entry.
    void userChanged();
    // The user typed in the count.
    void countEdited();

private:
    NRadioButtons* averageRadioButtons = nullptr;
    QLineEdit* averageNumberText = nullptr;
    QString title_;
};
