#pragma once
#include "Client.h"
#include "ComPort.h"
#include "LinkArguments.h"
#include "LoginSession.h"
#include "SettingsSnapshot.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class COMPortThread;
class DropDownLabel;
class LineLabel;
class QGroupBox;
class QLabel;
class QPushButton;

// Connection and login panel: connection type, language, serial port or IP address and TCP
// port, Modbus address and the two passwords. It checks what was typed and shows the states of
// the login session, which does the login itself; the inputs stay locked while an attempt runs.
class ConnectionFrame : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionFrame(Client& client, QWidget* parent = nullptr, LoginSession::Durations durations = {});
    ~ConnectionFrame() override;

    void update_text();
    // Enables or disables the eight input fields: port list, Modbus address, connection type,
    // IP address, TCP port, both passwords and language.
    void setInputsEnabled(bool enabled);
    // Ends whatever there is, an attempt or a login, for every reason (the user, a lost link,
    // stale data, another device, the window closing). A non-empty reason is printed to the
    // console and shown in the panel's message line and in the other pages' login lines; only
    // the closing window gives none.
    void logout(const QString& reason = {});
    // The reason in the current language: the message line words it again after a language switch.
    using Wording = std::function<QString()>;
    void logout(const Wording& reason);

    // Fills in the link given on the command line: connection type, IP address and TCP port or
    // the serial device, and the Modbus address. It does not log in; the passwords are typed.
    // A link given there replaces the remembered one as a whole, its Modbus address included.
    void prefill(const LinkArguments& link);

    // The link fields as they stand, remembered at close for the next start; never the passwords.
    struct LinkFields {
        QString ipAddress;
        QString tcpPort;
        QString serialPort;  // the device name; empty while no port is chosen
        QString modbusAddress;
    };
    LinkFields linkFields() const;
    // Fills in a remembered link; a value the panel would refuse is left out.
    void restoreLinkFields(const LinkFields& fields);
    // Puts remembered passwords into the two boxes, trimmed, unless the user has typed in either
    // or a login is under way or done: those keep the passwords they have. True when filled in.
    bool offerRememberedPasswords(const QString& gui, const QString& level0);

    const LoginSession& session() const { return session_; }

    // TCP logins take the ports below this one.
    static constexpr int tcpPortLimit = 8000;

    Client& client;
    bool login_OK = false;
    QString Nimbo_serial_number = QStringLiteral("0");
    ComPortList comports;
    COMPortThread* com_port_thread = nullptr;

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

signals:
    // Before anything of a login attempt happens: whatever the attempt's outcome reaches must exist.
    void attemptStarting();
    // At every logout, while the link is still open: what runs under the login (a validation run)
    // ends here with the device still listening. `reason` is empty when the window closes.
    void sessionEnding(const QString& reason);
    void loginInfoSignal(const QString& text);
    void loginInfoSignalTabs(int level, bool logged_in);
    void startCheckSignal(bool start);
    void settingsSignal(const SettingsSnapshot& settings);
    void languageSignal();

private:
    void geometry();
    void control();
    void appearance();
    void applyConnectionType();

    void startAttempt();
    // The request for the typed connection, or no value with the reason already shown.
    std::optional<LoginSession::Request> serialRequest();
    std::optional<LoginSession::Request> tcpRequest();
    // The message line shows `text`, which keeps its language.
    void showMessage(const QString& text);
    void showSearching();
    void finishLogin(const LoginSession::Outcome& outcome);
    QString serialPortName(bool& valid) const;

    LoginSession session_;
    Wording logoutReason_;   // of the message line, while it shows the reason of the latest logout
    QString prefilledPort_;  // the serial device given on the command line, kept over port list updates
};
