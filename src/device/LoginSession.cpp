#include "LoginSession.h"

#include "CustomPrint.h"
#include "Language.h"
#include "ModbusAddressThread.h"
#include "PlaceholderText.h"

#include <QTimer>
#include <exception>

namespace {
constexpr int passwordLength = 6;

QString loginText(const char* keyword, const QStringList& values = {})
{
    return PlaceholderText::fill(Language::instance().translate(QString::fromLatin1(keyword)), values);
}

// Characters, not bytes: a password with characters beyond ASCII passes and is cut to six bytes.
bool wrongLength(const QString& password) { return password.toUcs4().size() != passwordLength; }
}  // namespace

LoginSession::LoginSession(Client& client, Durations durations, QObject* parent)
    : QObject(parent), client_(client), durations_(durations)
{
    qRegisterMetaType<LoginSession::Outcome>();
}

LoginSession::~LoginSession()
{
    // The window may close in the middle of a check: the passwords must not stay in the device.
    if (attemptRunning()) {
        attempt_++;
        retireSearch();
        clearPasswordRegisters();
        client_.set_polling_paused(false);
        client_.set_login_attempt_running(false);
    }
    forgetPasswords();
    // Searches given up earlier are children and still end before the session is gone.
}

Client::PasswordRegisters LoginSession::convert_password(const QString& password)
{
    const QByteArray bytes = password.trimmed().toUtf8().left(2 * 3);
    const auto byte = [&bytes](qsizetype i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    Client::PasswordRegisters registers{};
    for (qsizetype i = 0; i < 3; ++i)
        registers[size_t(i)] = uint16_t(byte(2 * i) | byte(2 * i + 1) << 8);
    return registers;
}

int LoginSession::levelForResult(std::optional<int> result)
{
    if (result && *result >= 100 && *result <= 105)
        return *result - 100;
    if (result && (*result == 111 || *result == 222))
        return *result;
    return 333;
}

template <typename Action>
void LoginSession::afterWait(Duration wait, Action action)
{
    // A timer owned by the session dies with it; the attempt number tells whether a logout or a
    // newer attempt has overtaken this one in the meantime.
    QTimer::singleShot(wait, this, [this, action, current = attempt_] {
        if (current == attempt_)
            action();
    });
}

// ---------------------------------------------------------------------------------------------
// Connecting

void LoginSession::start(const Request& request)
{
    if (attemptRunning())
        return;
    attempt_++;
    request_ = request;
    state_ = State::Connecting;
    client_.set_login_attempt_running(true);
    // Until a device has answered, a poll would ask an address that may be wrong and hold the
    // bus for its time-outs.
    client_.set_polling_paused(true);

    const bool tcp = request.type == LinkType::Tcp;
    const int unit = tcp ? client_.unit() : request.unit;
    if (!Client::unit_usable(unit, tcp)) {
        Outcome outcome;
        outcome.level = client_.authorization_level();
        outcome.message = loginText("ErrModbusAddressLink", {QString::number(unit)});
        finish(outcome);
        return;
    }

    const Target target{request.type, request.port, tcp ? request.host : QString::number(unit)};
    if (target_ != target) {
        target_ = target;
        client_.disconnect();
    }
    if (client_.connected()) {
        connected(true);
        return;
    }
    try {
        if (tcp)
            client_.connect_tcp(request.host, request.port);
        else
            client_.connect(unit, request.port);
    } catch (const std::exception& error) {
        custom_print(QString::fromLocal8Bit(error.what()));
        connected(false);
        return;
    }
    afterWait(durations_.connectWait, [this] { connected(client_.connected()); });
}

void LoginSession::connected(bool open)
{
    if (open) {
        startSearch();
        return;
    }
    Outcome outcome;
    outcome.level = client_.authorization_level();
    outcome.message = loginText(request_.type == LinkType::Serial ? "ErrModbusFail" : "ErrTCPFail");
    finish(outcome);
}

// ---------------------------------------------------------------------------------------------
// Address search

void LoginSession::startSearch()
{
    state_ = State::Searching;
    auto* search = new ModbusAddressThread(client_, this);
    search_ = search;
    // Queued by name, not left to Qt to find out at the first report: Qt then works out the
    // argument types at connect time here, instead of in the search thread at its first report
    // into memory this thread frees at the disconnect, a hand-over the race detector cannot see.
    connect(
        search, &ModbusAddressThread::modbus_text_signal, this,
        [this, search] {
            if (search == search_)
                emit searchProgress(search->progressText());
        },
        Qt::QueuedConnection);
    // Only the search of the running attempt may go on to the passwords: a report that arrives
    // after a cancel belongs to a connection that is already closed.
    connect(
        search, &ModbusAddressThread::modbus_address_signal, this,
        [this, search](int address) {
            if (search == search_)
                searchEnded(address, search->connectionLost());
        },
        Qt::QueuedConnection);
    connect(search, &ModbusAddressThread::finished, search, &QObject::deleteLater);
    emit searchStarted();
    search->start();
}

void LoginSession::retireSearch()
{
    if (!search_)
        return;
    search_->stop();
    // Its reports no longer reach the session; it still ends on its own and deletes itself then.
    disconnect(search_, nullptr, this, nullptr);
    search_ = nullptr;
}

void LoginSession::searchEnded(int address, bool connectionLost)
{
    retireSearch();
    client_.set_polling_paused(false);
    if (address == -1) {
        Outcome outcome;
        outcome.level = client_.authorization_level();
        const bool serial = request_.type == LinkType::Serial;
        if (connectionLost) {
            // Not every address was asked: say what happened instead.
            outcome.message = loginText(serial ? "ErrLostCOMPort" : "ErrLostTCPPort");
            // A dead port or peer would only fail again: the next attempt opens it afresh.
            client_.disconnect();
        } else {
            outcome.message = loginText(serial ? "ErrModbusCom" : "ErrTCPFail");
        }
        finish(outcome);
        return;
    }
    client_.set_unit(address);
    emit addressFound(address);
    checkPasswords();
}

// ---------------------------------------------------------------------------------------------
// Passwords

void LoginSession::checkPasswords()
{
    const QString interfacePassword = request_.interfacePassword.trimmed();
    const QString levelPassword = request_.levelPassword.trimmed();
    if (wrongLength(interfacePassword) || wrongLength(levelPassword)) {
        Outcome outcome;
        outcome.level = 111;
        client_.set_authorization_level(111);
        outcome.message =
            loginText(wrongLength(interfacePassword) ? "ErrPass" : "ErrLevelPass", {Nimbo_serial_number_});
        finish(outcome);
        return;
    }
    const auto levelRegisters = convert_password(levelPassword);
    const auto interfaceRegisters = convert_password(interfacePassword);
    client_.set_Nimbo_password(levelRegisters);
    client_.set_GUI_password(interfaceRegisters);

    state_ = State::Checking;
    emit checkingStarted();
    if (client_.connected()) {
        passwordsWritten_ = true;
        const Client::PasswordWrite written = client_.write_login_passwords(levelRegisters, interfaceRegisters);
        if (written.levelFailed)
            custom_print(loginText("ErrWriteLevelPass"));
        if (written.interfaceFailed)
            custom_print(loginText("ErrWritePass"));
    }
    afterWait(durations_.passwordWait, [this] { judge(); });
}

void LoginSession::judge()
{
    const std::optional<int> result = client_.get_Nimbo_password_result();
    const int level = levelForResult(result);
    client_.set_authorization_level(level);
    Outcome outcome;
    outcome.level = level;
    if (level <= 5) {
        static const char* const levelInfo[] = {"InfoLevel0", "InfoLevel1", "InfoLevel2",
                                                "InfoLevel3", "InfoLevel4", "InfoLevel5"};
        custom_print(loginText(levelInfo[level]));
        if (level == 0)
            client_.set_raw_passwords(request_.interfacePassword.trimmed(), request_.levelPassword.trimmed());
        outcome.logged_in = true;
        outcome.serialNumber = client_.get_Nimbo_serial_number();
        Nimbo_serial_number_ = outcome.serialNumber;
        // Only a snapshot of this connection's device is held (a new connection forgets the last).
        outcome.settings = client_.get_settings_list();
        // The texts shown from now on name this device's hardware (its model list, for one).
        Language::instance().setHardwareName(client_.hardware_name());
    } else {
        if (level == 333)
            custom_print(
                loginText("ErrUnexpected", {result ? QString::number(*result) : QStringLiteral("Not assigned")}));
        outcome.message = loginText(level == 111   ? "ErrLevelPassNoID"
                                     : level == 222 ? "ErrPassNoID"
                                                    : "ErrLoginFailed");
    }
    clearPasswordRegisters();
    finish(outcome);
}

void LoginSession::clearPasswordRegisters()
{
    if (!passwordsWritten_)
        return;
    passwordsWritten_ = false;
    if (!client_.connected())
        return;
    if (!client_.clear_login_passwords())
        custom_print(loginText("ErrResetRegister"));
}

void LoginSession::forgetPasswords()
{
    request_.interfacePassword.fill(QChar(' '));
    request_.levelPassword.fill(QChar(' '));
    request_.interfacePassword.clear();
    request_.levelPassword.clear();
}

void LoginSession::finish(Outcome outcome)
{
    state_ = outcome.logged_in ? State::LoggedIn : State::Idle;
    client_.set_polling_paused(false);
    client_.set_login_attempt_running(false);
    forgetPasswords();
    emit finished(outcome);
}

// ---------------------------------------------------------------------------------------------
// Logout

void LoginSession::logout()
{
    // Whatever attempt was under way is over: its timers and its search report are void.
    attempt_++;
    retireSearch();
    clearPasswordRegisters();
    client_.end_session();
    state_ = State::Idle;
    forgetPasswords();
}
