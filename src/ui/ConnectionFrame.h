#pragma once
#include <QString>
#include <QWidget>

class Client;
class QLabel;
class QLineEdit;
class QPushButton;

// Connection and login panel. This first version carries the signals the main window listens to
// and the remembered password boxes; the connection and login work arrive with the live session.
class ConnectionFrame : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionFrame(Client& client, QWidget* parent = nullptr);

    void update_text();
    // Enables or disables every input field of the panel (port list, address, connection type,
    // IP address, TCP port, both passwords, language).
    void setInputsEnabled(bool enabled);
    // Logs out and closes the connection; a non-empty message is shown in the message line.
    void logout(const QString& message = {});

    Client& client;
    bool login_OK = false;
    QLineEdit* GUIPasswordBox = nullptr;
    QLineEdit* levelPasswordBox = nullptr;
    QLabel* NimboErrorMessageField = nullptr;
    QPushButton* loginButton = nullptr;

signals:
    void loginInfoSignal(const QString& text);
    void loginInfoSignalTabs(int level, bool logged_in);
    void startCheckSignal(bool start);
    void languageSignal();
};
