#include "ConnectionFrame.h"

#include "ButtonStyles.h"
#include "Client.h"
#include "Defines.h"
#include "Language.h"
#include "LineLabel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Language& language() { return Language::instance(); }
}

ConnectionFrame::ConnectionFrame(Client& client_, QWidget* parent) : QWidget(parent), client(client_)
{
    setObjectName("connectionFrame");
    auto* group = new QGroupBox(this);
    group->setObjectName("loginGroup");
    group->setFont(QFont(Defines::font));
    group->setStyleSheet("QGroupBox { border: 0.5px solid white; border-radius: 0px; margin-top: 15px; "
                         "margin-bottom: 0px} QGroupBox::title {top:-18 ex;left: 10px;}");

    auto* guiPassword = new LineLabel(language().translate("InterfacePass"), {}, false, nullptr, true);
    auto* levelPassword = new LineLabel(language().translate("LevelPass"), {}, false, nullptr, true);
    GUIPasswordBox = guiPassword->lineEdit;
    levelPasswordBox = levelPassword->lineEdit;
    levelPasswordBox->setStyleSheet("lineedit-password-character: 9679");
    // The remembered level-0 passwords are offered again; they stay hidden until shown.
    const RawPasswords remembered = client.get_raw_passwords();
    GUIPasswordBox->setText(remembered.gui.trimmed());
    levelPasswordBox->setText(remembered.level0.trimmed());

    NimboErrorMessageField = new QLabel(this);
    NimboErrorMessageField->setObjectName("NimboErrorMessageField");
    NimboErrorMessageField->setWordWrap(true);
    loginButton = new QPushButton(this);
    loginButton->setObjectName("loginButton");
    loginButton->setFixedSize(480, 30);
    loginButton->setStyleSheet(ButtonStyles::action());

    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(0);
    inner->addWidget(guiPassword);
    inner->addWidget(levelPassword);
    inner->addWidget(NimboErrorMessageField);
    inner->addWidget(loginButton, 0, Qt::AlignHCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
    update_text();
}

void ConnectionFrame::update_text()
{
    if (auto* group = findChild<QGroupBox*>("loginGroup"))
        group->setTitle(language().translate("LoginTitle"));
    loginButton->setText(language().translate(login_OK ? "Logout" : "Login"));
}

void ConnectionFrame::setInputsEnabled(bool enabled)
{
    GUIPasswordBox->setEnabled(enabled);
    levelPasswordBox->setEnabled(enabled);
}

void ConnectionFrame::logout(const QString& message)
{
    client.disconnect();
    login_OK = false;
    if (!message.isEmpty())
        NimboErrorMessageField->setText(message);
    setInputsEnabled(true);
    update_text();
    emit loginInfoSignal(language().translate("InfoNotLogin"));
    emit loginInfoSignalTabs(client.authorization_level, false);
    emit startCheckSignal(false);
}
