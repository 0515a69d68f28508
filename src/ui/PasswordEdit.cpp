#include "PasswordEdit.h"

#include "ImagePath.h"
#include "Logos.h"

#include <QAction>

PasswordEdit::PasswordEdit(bool show_visibility, QWidget* parent)
    : QLineEdit(parent),
      // A missing image gives an empty icon: the action stays usable, just without a picture.
      visibleIcon(ImagePath::file(Logos::eye_icon)), hiddenIcon(ImagePath::file(Logos::eye_crossed_icon))
{
    setEchoMode(QLineEdit::Password);
    if (!show_visibility)
        return;
    togglepasswordAction = addAction(visibleIcon, QLineEdit::TrailingPosition);
    togglepasswordAction->setObjectName("togglepasswordAction");
    // The action's button has no visible text; this fixed name lets screen readers and UI tests
    // find it, and its checked state tells whether the text is shown.
    togglepasswordAction->setText("Show password");
    togglepasswordAction->setCheckable(true);
    connect(togglepasswordAction, &QAction::triggered, this, &PasswordEdit::on_toggle_password_Action);
}

void PasswordEdit::on_toggle_password_Action()
{
    password_shown = !password_shown;
    setEchoMode(password_shown ? QLineEdit::Normal : QLineEdit::Password);
    if (togglepasswordAction) {
        togglepasswordAction->setIcon(password_shown ? hiddenIcon : visibleIcon);
        togglepasswordAction->setChecked(password_shown);
    }
}
