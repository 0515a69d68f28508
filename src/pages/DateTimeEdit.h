#pragma once
#include <QDateTime>
#include <QWidget>

class QDateTimeEdit;
class QPushButton;

// A small window, on top of the others, in which the user picks the date and time that the
// configuration form writes to the device. Only OK hands the choice over; closing it otherwise
// changes nothing. It shows itself and is deleted when closed.
class DateTimeEdit : public QWidget {
    Q_OBJECT
public:
    // `now` is where the editor starts (the PC clock).
    explicit DateTimeEdit(const QDateTime& now, QWidget* parent = nullptr);

    QDateTimeEdit* dateTimeEdit = nullptr;
    QPushButton* okButton = nullptr;

signals:
    void confirmed(const QDateTime& time);
};
