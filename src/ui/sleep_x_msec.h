#pragma once
#include <QString>

class QAbstractButton;

// Locks a button that has just started an action for `x` ms while it shows `display_msg`, so the
// action cannot be started twice. The caller does not wait: a single-shot timer on the GUI thread
// ends the lock.
// - hard_flag: grey now; afterwards the button shows `end_msg` and stays disabled until its
//   owner enables it again.
// - grey_temp: grey now; afterwards enabled, its old text, focused, action style.
// - neither: afterwards enabled, its old text, focused; the style is left alone.
void sleep_x_msec(QAbstractButton* button, int x, const QString& display_msg, const QString& end_msg = {},
                  bool hard_flag = false, bool grey_temp = false);
