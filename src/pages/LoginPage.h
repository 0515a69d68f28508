#pragma once
#include <QWidget>

class Client;
class ConnectionFrame;
class QLabel;

// The Login tab: the edition's logos around the connection panel and the login information line.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr);

    void update_text();
    void updateLoginInfo(const QString& text);

    QLabel* infoLabel = nullptr;

private:
    void geometry();
    void appearance();

    Client& client_;
    ConnectionFrame& connectionFrame_;
    QLabel* blankLabel_ = nullptr;
    QLabel* logoLabel_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
};
