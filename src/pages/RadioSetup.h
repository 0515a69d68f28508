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

    NRadioButtons* averageRadioButtons = nullptr;
    QLineEdit* averageNumberText = nullptr;

private:
    QString title_;
};
