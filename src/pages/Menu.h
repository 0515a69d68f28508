#pragma once
#include <QWidget>

class Client;
class ConnectionFrame;
class DebugWindow;
class Logging;
class QTextEdit;

// The Settings tab. For now it holds the logging panel and, below it, the console, where every
// printed message of the run shows; the configuration and boost panels arrive with their own work.
class Menu : public QWidget {
    Q_OBJECT
public:
    Menu(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr);

    void update_text();

    Logging* logging = nullptr;
    QTextEdit* debugOutput = nullptr;
    DebugWindow* debugWindow = nullptr;

private:
    Client& client_;
    ConnectionFrame& connectionFrame_;
};
