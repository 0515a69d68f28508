#include "sleep_x_msec.h"

#include "ButtonStyles.h"

#include <QAbstractButton>
#include <QTimer>

void sleep_x_msec(QAbstractButton* button, int x, const QString& display_msg, const QString& end_msg, bool hard_flag,
                  bool grey_temp)
{
    const QString text = button->text();
    button->setEnabled(false);
    button->setText(display_msg);
    if (hard_flag || grey_temp)
        button->setStyleSheet(ButtonStyles::grey());

    // The button is the timer's context: a page closed within the delay takes the timer with it.
    QTimer::singleShot(x, button, [button, text, end_msg, hard_flag, grey_temp] {
        if (hard_flag) {
            button->setText(end_msg);
            return;
        }
        button->setEnabled(true);
        button->setText(text);
        button->setFocus();
        if (grey_temp)
            button->setStyleSheet(ButtonStyles::action());
    });
}
