#pragma once
#include "InputsProvider.h"

#include <QWidget>
#include <chrono>

class Client;
class ConnectionFrame;
class Language;
class LiveSession;
class LineLabel;
class QGroupBox;
class QLabel;
class QPushButton;

// The Input tab (levels 4 and 5): three externally determined properties of hydrogen typed in
// and written to the sensor, with the value the sensor holds shown below each field once a
// second. The values can be applied once per run of the program; a text that cannot be sent
// does not use up that one Apply.
class InputPage : public QWidget {
    Q_OBJECT
public:
    InputPage(Client& client, ConnectionFrame& connectionFrame, LiveSession& session, QWidget* parent = nullptr,
              std::chrono::milliseconds buttonLock = std::chrono::milliseconds(3000));
    ~InputPage() override;

    void update_text();

    // GUI thread slots.
    void on_applyButton_clicked();
    void update_inputs_fields(const InputsReadBack& inputs);

    Client& client;
    ConnectionFrame& connectionFrame;
    LiveSession& session;
    Language& langua;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void geometry();
    void control();
    void appearance();

    QGroupBox* inputGroup = nullptr;
    LineLabel* extH2WIS = nullptr;
    LineLabel* extH2HHV = nullptr;
    LineLabel* extH2Den = nullptr;
    QLabel* extH2WIS_Current = nullptr;
    QLabel* extH2HHV_Current = nullptr;
    QLabel* extH2Den_Current = nullptr;
    QPushButton* applyButton = nullptr;

    const std::chrono::milliseconds buttonLock_;
};
