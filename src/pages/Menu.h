#pragma once
#include <QPointer>
#include <QWidget>

class Boosting;
class Client;
class ConnectionFrame;
class LiveSession;
class Logging;
class QLabel;
class SetupFrame;

// The Settings tab: the configuration form, the logging panel and the boost panel.
// Its own logic is access control: after each login or logout it enables the parts of the form
// and the boost panel that the granted level allows.
class Menu : public QWidget {
    Q_OBJECT
public:
    Menu(Client& client, ConnectionFrame& connectionFrame, LiveSession& session, QWidget* parent = nullptr);

    // The sibling pages this page closes when it closes.
    void set_windows_instances(QWidget* outputNumerical, QWidget* loginpage, QWidget* validation, QWidget* infopage);
    void update_text();

    QLabel* loginInfoLabel = nullptr;
    SetupFrame* setupFrame = nullptr;
    Logging* logging = nullptr;
    Boosting* boostButton = nullptr;

public slots:
    void updateLoginInfo(const QString& text);
    // Only the level decides; the logged-in flag is part of the signal, not of the decision.
    void activate(int level, bool logged_in);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Client& client_;
    QPointer<QWidget> outputNumerical_, loginpage_, validation_, infopage_;
};
