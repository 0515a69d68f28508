#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

class FormController;
class InfoLabel;
class QLabel;
class QLineEdit;
class QRadioButton;

// A titled row of radio buttons, one per entry. Every change of the checked button makes the
// form's Apply usable (also a change made by the read-back: the device's state is then shown
// differently from before), and the count field is usable exactly while the "on" entry is checked.
class NRadioButtons : public QWidget {
    Q_OBJECT
public:
    // `title`, `entries` and `info_text` are keywords of the language table.
    NRadioButtons(const QString& title, const QStringList& entries, const QString& info_text,
                  FormController* controller, QLineEdit* countField, QWidget* parent = nullptr);

    void update_text();
    // The index of the checked entry, -1 when none is.
    int checkedIndex() const;

    QLabel* titleLabel = nullptr;
    QList<QRadioButton*> radioButtons;
    InfoLabel* info_label = nullptr;

signals:
    // The user, not the program, changed the checked entry.
    void userChanged();

private:
    void geometry();
    void control();
    void appearance();
    void buttonToggled();

    QString title_;
    QStringList entries_;
    QString info_text_;
    FormController* controller_;
    QLineEdit* countField_;
};
