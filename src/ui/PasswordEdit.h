#pragma once
#include <QIcon>
#include <QLineEdit>

class QAction;

// A password line that hides its text, with an optional eye action at its trailing end that
// shows and hides it again.
class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(bool show_visibility = true, QWidget* parent = nullptr);

    bool passwordShown() const { return password_shown; }
    QAction* visibilityAction() const { return togglepasswordAction; }

public slots:
    void on_toggle_password_Action();

private:
    QIcon visibleIcon;
    QIcon hiddenIcon;
    QAction* togglepasswordAction = nullptr;
    bool password_shown = false;
};
