#pragma once
#include "Client.h"
#include "ModbusAddressThread.h"
#include "SettingsSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

// The waits of a login; tests shorten them.
struct LoginDurations {
    std::chrono::milliseconds connectWait{1000};   // the port or socket settles before its state is read
    std::chrono::milliseconds passwordWait{2000};  // the device judges, a poll brings its verdict in
};

// One login to the sensor, below the widgets: opens the link, makes sure a device answers
// (searching its address when needed), lets the device judge the two passwords and turns its
// verdict into a level. The login registers are cleared on every path that ends an attempt while
// the link is still open. Lives on the GUI thread; the waits run on timers so the window keeps
// painting, and every report of an attempt overtaken by a logout or a newer attempt is dropped.
class LoginSession : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    using Durations = LoginDurations;
    enum class LinkType { Serial = 1, Tcp = 2 };
    struct Request {
        LinkType type = LinkType::Serial;
        QString port;   // serial device, or the TCP port as typed
        QString host;   // TCP only
        int unit = 18;  // serial only: the address as entered; TCP keeps the client's
        QString interfacePassword;
        QString levelPassword;
    };
    enum class State { Idle, Connecting, Searching, Checking, LoggedIn };
    struct Outcome {
        bool logged_in = false;
        int level = 111;
        QString message;                           // for the panel's message line; empty when nothing went wrong
        QString serialNumber;                      // of the device logged in to
        std::optional<SettingsSnapshot> settings;  // taken from this device in this login
    };

    explicit LoginSession(Client& client, Durations durations = {}, QObject* parent = nullptr);
    ~LoginSession() override;

    // Starts an attempt; ignored while one runs.
    void start(const Request& request);
    // Ends the attempt or the login, whichever there is, and leaves the one logged-out state.
    void logout();

    State state() const { return state_; }
    bool attemptRunning() const { return state_ != State::Idle && state_ != State::LoggedIn; }
    LinkType linkType() const { return request_.type; }
    // The serial number of the device last logged in to ("0" before the first login).
    QString Nimbo_serial_number() const { return Nimbo_serial_number_; }
    // The running address search, if any.
    ModbusAddressThread* addressSearch() const { return search_; }

    // The trimmed text's first six UTF-8 bytes as three registers, first byte of a pair low.
    static Client::PasswordRegisters convert_password(const QString& password);
    // The level the device's password result grants: 0-5, or the refusals 111, 222 and 333.
    static int levelForResult(std::optional<int> result);

signals:
    void searchStarted();
    void searchProgress(const QString& text);
    void addressFound(int address);
    void checkingStarted();
    void finished(const LoginSession::Outcome& outcome);

private:
    void connected(bool open);
    void startSearch();
    void searchEnded(int address, bool connectionLost);
    void retireSearch();
    void checkPasswords();
    void judge();
    void clearPasswordRegisters();
    void finish(Outcome outcome);
    void forgetPasswords();
    // Runs `action` after `wait` unless the attempt was given up meanwhile.
    template <typename Action>
    void afterWait(Duration wait, Action action);

    Client& client_;
    const Durations durations_;
    State state_ = State::Idle;
    int attempt_ = 0;  // bumped by every attempt and logout; stale timers and reports compare it
    Request request_;
    bool passwordsWritten_ = false;
    QString Nimbo_serial_number_ = QStringLiteral("0");  // of the device last logged in to
    // What the open connection was made for; another target closes it first.
    struct Target {
        LinkType type = LinkType::Serial;
        QString port;
        QString place;  // serial: the address; TCP: the host
        bool operator==(const Target&) const = default;
    };
    std::optional<Target> target_;
    QPointer<ModbusAddressThread> search_;
};

Q_DECLARE_METATYPE(LoginSession::Outcome)
