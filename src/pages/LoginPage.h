#pragma once
#include <QWidget>

class Client;
class ConnectionFrame;
class QLabel;

// The Login tab: the edition's logos around the connection panel, the login status line, the
// edition's contact text and the notice text.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr);

    void update_text();
    void updateLoginInfo(const QString& text);
    void set_windows_instances(QWidget* menu, QWidget* outputNumerical, QWidget* validation, QWidget* infopage);

    Client& client;
    ConnectionFrame& connectionFrame;
    QLabel* loginInfoLabel = nullptr;
    QLabel* logoLabel = nullptr;
    QLabel* contact_label = nullptr;
    QLabel* copyrightLabel = nullptr;

private:
    void geometry();
    void appearance();

    QLabel* blankLabel_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QWidget* menu_ = nullptr;
    QWidget* outputNumerical_ = nullptr;
    QWidget* validation_ = nullptr;
    QWidget* infopage_ = nullptr;
};
