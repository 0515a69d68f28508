#pragma once
#include "Client.h"
#include "ComPort.h"
#include "SettingsSnapshot.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class COMPortThread;
class DropDownLabel;
class LineLabel;
class ModbusAddressThread;
class QGroupBox;
class QLabel;
class QPushButton;

// Connection and login panel: connection type, language, serial port or IP address and TCP
// port, Modbus address and the two passwords. Login opens the connection, makes sure a device
// answers (searching its address when needed), lets the device judge both passwords and reports
// the level it granted. The waits of a login run on timers, so the window keeps painting.
class ConnectionFrame : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionFrame(Client& client, QWidget* parent = nullptr);
    ~ConnectionFrame() override;

    void update_text();
    // Enables or disables the eight input fields: port list, Modbus address, connection type,
    // IP address, TCP port, both passwords and language.
    void setInputsEnabled(bool enabled);
    // Logs out and closes the connection; a non-empty message is shown in the message line.
    void logout(const QString& message = {});

    // The trimmed text's first six UTF-8 bytes as three registers, first byte of a pair low.
    static std::array<uint16_t, 3> convert_password(const QString& password);
    // The level the device's password result grants: 0-5, or the refusals 111, 222 and 333.
    static int levelForResult(std::optional<int> result);

    Client& client;
    bool login_OK = false;
    QString Nimbo_serial_number = QStringLiteral("0");
    ComPortList comports;
    COMPortThread* com_port_thread = nullptr;
    QPointer<ModbusAddressThread> modbusAddressThread;  // the running search, if any

    QGroupBox* loginGroup = nullptr;
    DropDownLabel* ConnectionTypeDropDownLabel = nullptr;
    DropDownLabel* LanguageDropDownLabel = nullptr;
    LineLabel* ipAddressTextBox = nullptr;
    LineLabel* tcpPortTextBox = nullptr;
    DropDownLabel* PortsDropDownLabel = nullptr;
    LineLabel* unitTextBox = nullptr;
    LineLabel* GUIPasswordBox = nullptr;
    LineLabel* levelPasswordBox = nullptr;
    QLabel* NimboErrorMessageField = nullptr;
    QPushButton* loginButton = nullptr;

public slots:
    void on_loginButton_clicked();
    void OnPasswordReturnPressed();
    void update_COM_ports(const ComPortList& ports);
    void receive_modbus_address(int address);
    void receive_modbus_status(const QString& text);

signals:
    void loginInfoSignal(const QString& text);
    void loginInfoSignalTabs(int level, bool logged_in);
    void startCheckSignal(bool start);
    void settingsSignal(const SettingsSnapshot& settings);
    void languageSignal();

private:
    // Where a login attempt stands; Idle covers both logged in and not (told by login_OK).
    enum class Step { Idle, Connecting, Searching, Checking };
    enum class ConnectOutcome { Failed, Open, Opening };
    // What the open connection was made for; a different target closes it first.
    struct ConnectionTarget {
        int type = 0;
        QString port;
        QString address;
        bool operator==(const ConnectionTarget&) const = default;
    };

    void geometry();
    void control();
    void appearance();
    void applyConnectionType();

    void startAttempt();
    ConnectOutcome serial_connect();
    ConnectOutcome tcp_connect();
    void retarget(const ConnectionTarget& target);
    void connectionSettled(bool open);
    void startAddressSearch();
    void retireAddressSearch();
    void continue_login();
    void check_Nimbo_password();
    void finishPasswordCheck(const QString& guiPassword, const QString& levelPassword);
    void clearPasswordRegisters();
    void finishLogin();
    // Runs `step` after `ms` unless the attempt was given up meanwhile (logout, new attempt).
    template <typename Action>
    void afterWait(int ms, Action action);
    QString serialPortName(bool& valid) const;

    Step step = Step::Idle;
    int attempt = 0;            // bumped by every attempt and logout; stale timers compare it
    int attemptType = 0;        // connection type of the running attempt
    bool passwordsWritten = false;
    std::optional<ConnectionTarget> target;
};
