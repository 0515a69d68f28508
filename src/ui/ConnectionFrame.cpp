#include "ConnectionFrame.h"

#include "ButtonStyles.h"
#include "COMPortThread.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "ModbusAddressThread.h"
#include "PlaceholderText.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <mutex>

namespace {
constexpr int serialType = 1;
constexpr int tcpType = 2;
constexpr int connectWaitMs = 1000;   // the port or socket settles before its state is read
constexpr int passwordWaitMs = 2000;  // the device judges, a poll brings the result in
constexpr int levelPasswordRegister = 109;
constexpr int interfacePasswordRegister = 106;
constexpr int passwordLength = 6;
const QString noPort = QStringLiteral("----");

Language& language() { return Language::instance(); }
QString translated(const char* keyword) { return language().translate(QString::fromLatin1(keyword)); }
QString translated(const char* keyword, const QStringList& values)
{
    return PlaceholderText::fill(translated(keyword), values);
}
void print(const char* keyword) { custom_print(translated(keyword)); }

QLabel* spacer(QWidget* parent) { return new QLabel(parent); }
}  // namespace

ConnectionFrame::ConnectionFrame(Client& client_, QWidget* parent) : QWidget(parent), client(client_)
{
    setObjectName("connectionFrame");
    geometry();
    control();
    appearance();
    update_text();
    com_port_thread->startWatch();
}

ConnectionFrame::~ConnectionFrame()
{
    attempt++;
    if (step == Step::Checking)
        clearPasswordRegisters();
    // Searches given up earlier may still be probing; none may outlive the panel.
    for (ModbusAddressThread* search : findChildren<ModbusAddressThread*>()) {
        search->stop();
        search->wait();
    }
    com_port_thread->stop();
}

void ConnectionFrame::geometry()
{
    loginGroup = new QGroupBox(this);
    loginGroup->setObjectName("loginGroup");

    ConnectionTypeDropDownLabel = new DropDownLabel(translated("CommunicationType"), {"Serial", "TCP"}, nullptr,
                                                    false, true, "InfoCommunication");
    ConnectionTypeDropDownLabel->dropDown->setCurrentIndex(language().current_connection_type - 1);
    LanguageDropDownLabel = new DropDownLabel(translated("Language"), {"English", "Deutsch", "中国人"}, nullptr,
                                              false, true, "InfoLanguage");
    LanguageDropDownLabel->dropDown->setCurrentIndex(language().current_language - 1);

    ipAddressTextBox = new LineLabel("IP Address", {}, false, nullptr, false, true, "InfoIPAddress");
    tcpPortTextBox = new LineLabel("Port", "502", false, nullptr, false, true, "InfoIPPort");
    tcpPortTextBox->lineEdit->setValidator(new QIntValidator(0, 65535, tcpPortTextBox->lineEdit));

    com_port_thread = new COMPortThread(this);
    comports = com_port_thread->ports();
    PortsDropDownLabel = new DropDownLabel(translated("COMPorts"), {}, nullptr, false, true, "InfoCOMPort");
    // Editable: a port the system lists late, a virtual port or a pseudo-terminal can be typed.
    PortsDropDownLabel->dropDown->setEditable(true);
    PortsDropDownLabel->dropDown->setInsertPolicy(QComboBox::NoInsert);
    update_COM_ports(comports);

    unitTextBox = new LineLabel(translated("ModbusAddress"), "18");
    unitTextBox->lineEdit->setValidator(new QIntValidator(0, 255, unitTextBox->lineEdit));

    GUIPasswordBox = new LineLabel(translated("InterfacePass"), {}, false, nullptr, true, true, "InfoGUIPassword");
    levelPasswordBox =
        new LineLabel(translated("LevelPass"), {}, false, nullptr, true, true, "InfoAuthorizationEnter");
    levelPasswordBox->lineEdit->setStyleSheet("lineedit-password-character: 9679");
    // The remembered level-0 passwords are offered again; they stay hidden until shown.
    const RawPasswords remembered = client.get_raw_passwords();
    GUIPasswordBox->lineEdit->setText(remembered.gui.trimmed());
    levelPasswordBox->lineEdit->setText(remembered.level0.trimmed());

    NimboErrorMessageField = new QLabel(this);
    NimboErrorMessageField->setObjectName("NimboErrorMessageField");
    NimboErrorMessageField->setWordWrap(true);
    loginButton = new QPushButton(this);
    loginButton->setObjectName("loginButton");
}

void ConnectionFrame::control()
{
    connect(loginButton, &QPushButton::clicked, this, &ConnectionFrame::on_loginButton_clicked);
    connect(GUIPasswordBox->lineEdit, &QLineEdit::returnPressed, this, &ConnectionFrame::OnPasswordReturnPressed);
    connect(levelPasswordBox->lineEdit, &QLineEdit::returnPressed, this,
            &ConnectionFrame::OnPasswordReturnPressed);
    connect(LanguageDropDownLabel->dropDown, &QComboBox::activated, this, [this](int index) {
        language().current_language = index + 1;
        emit languageSignal();
    });
    connect(ConnectionTypeDropDownLabel->dropDown, &QComboBox::activated, this, [this](int index) {
        language().current_connection_type = index + 1;
        applyConnectionType();
    });
    connect(com_port_thread, &COMPortThread::COM_signal, this, &ConnectionFrame::update_COM_ports);
}

void ConnectionFrame::appearance()
{
    loginGroup->setFont(QFont(Defines::font));
    loginGroup->setStyleSheet("QGroupBox { border: 0.5px solid white; border-radius: 0px; margin-top: 15px; "
                              "margin-bottom: 0px} QGroupBox::title {top:-18 ex;left: 10px;}");
    loginButton->setFixedSize(480, 30);
    loginButton->setStyleSheet(ButtonStyles::action());

    auto* inner = new QVBoxLayout(loginGroup);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    for (QWidget* field : std::initializer_list<QWidget*>{ConnectionTypeDropDownLabel, LanguageDropDownLabel,
                                                          ipAddressTextBox, tcpPortTextBox, PortsDropDownLabel,
                                                          unitTextBox, GUIPasswordBox, levelPasswordBox})
        inner->addWidget(field);
    inner->addWidget(spacer(loginGroup));
    inner->addWidget(NimboErrorMessageField);
    inner->addWidget(spacer(loginGroup));
    inner->addWidget(loginButton, 0, Qt::AlignHCenter);
    inner->addWidget(spacer(loginGroup));

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(loginGroup);
    applyConnectionType();
}

void ConnectionFrame::applyConnectionType()
{
    const bool serial = language().current_connection_type == serialType;
    PortsDropDownLabel->setVisible(serial);
    unitTextBox->setVisible(serial);
    ipAddressTextBox->setVisible(!serial);
    tcpPortTextBox->setVisible(!serial);
}

void ConnectionFrame::update_text()
{
    loginGroup->setTitle(translated("LoginTitle"));
    const auto retitle = [](DropDownLabel* field, const QString& title) {
        field->label->setText(title);
        field->dropDown->setAccessibleDescription(title);
    };
    retitle(ConnectionTypeDropDownLabel, translated("CommunicationType"));
    retitle(LanguageDropDownLabel, translated("Language"));
    retitle(PortsDropDownLabel, translated("COMPorts"));
    unitTextBox->label->setText(translated("ModbusAddress"));
    GUIPasswordBox->label->setText(translated("InterfacePass"));
    levelPasswordBox->label->setText(translated("LevelPass"));
    if (step == Step::Searching || step == Step::Checking)
        loginButton->setText(translated("InfoLoginProcess"));
    else
        loginButton->setText(translated(login_OK ? "Logout" : "Login"));
}

void ConnectionFrame::setInputsEnabled(bool enabled)
{
    for (QWidget* field : std::initializer_list<QWidget*>{PortsDropDownLabel, LanguageDropDownLabel, unitTextBox,
                                                          ConnectionTypeDropDownLabel, ipAddressTextBox,
                                                          tcpPortTextBox, GUIPasswordBox, levelPasswordBox})
        field->setEnabled(enabled);
}

std::array<uint16_t, 3> ConnectionFrame::convert_password(const QString& password)
{
    const QByteArray bytes = password.trimmed().toUtf8().left(2 * 3);
    const auto byte = [&bytes](qsizetype i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    std::array<uint16_t, 3> registers{};
    for (qsizetype i = 0; i < 3; ++i)
        registers[size_t(i)] = uint16_t(byte(2 * i) | byte(2 * i + 1) << 8);
    return registers;
}

int ConnectionFrame::levelForResult(std::optional<int> result)
{
    if (result && *result >= 100 && *result <= 105)
        return *result - 100;
    if (result && (*result == 111 || *result == 222))
        return *result;
    return 333;
}

template <typename Action>
void ConnectionFrame::afterWait(int ms, Action action)
{
    // A timer owned by the panel: it dies with the panel, and the attempt number tells whether a
    // logout or a new attempt has overtaken this one in the meantime.
    QTimer::singleShot(ms, this, [this, action, current = attempt] {
        if (current == attempt)
            action();
    });
}

// ---------------------------------------------------------------------------------------------
// Login button

void ConnectionFrame::on_loginButton_clicked()
{
    // Connecting and checking run to their end; Return in a password box may arrive meanwhile.
    if (step == Step::Connecting || step == Step::Checking)
        return;
    NimboErrorMessageField->clear();
    loginButton->setEnabled(false);
    loginButton->setStyleSheet(ButtonStyles::grey());
    if (step == Step::Searching) {
        retireAddressSearch();
        logout();
    } else if (login_OK) {
        logout();
    } else {
        startAttempt();
    }
}

void ConnectionFrame::startAttempt()
{
    attempt++;
    step = Step::Connecting;
    attemptType = language().current_connection_type;
    ConnectOutcome outcome = ConnectOutcome::Failed;
    try {
        outcome = attemptType == serialType ? serial_connect() : tcp_connect();
    } catch (const std::exception& error) {
        custom_print(QString::fromLocal8Bit(error.what()));
        outcome = ConnectOutcome::Failed;
    }
    if (outcome == ConnectOutcome::Opening)
        afterWait(connectWaitMs, [this] {
            const bool open = client.connected;
            if (!open)
                NimboErrorMessageField->setText(
                    translated(attemptType == serialType ? "ErrModbusFail" : "ErrTCPFail"));
            connectionSettled(open);
        });
    else
        connectionSettled(outcome == ConnectOutcome::Open);
}

QString ConnectionFrame::serialPortName(bool& valid) const
{
    const QString text = PortsDropDownLabel->dropDown->currentText().trimmed();
    const int position = PortsDropDownLabel->dropDown->findText(text, Qt::MatchExactly);
    valid = !text.isEmpty() && position != 0;
    if (position >= 1 && position - 1 < comports.size())
        return comports[position - 1].name;
    // Not one of the listed entries: the typed text is the device itself.
    return text;
}

ConnectionFrame::ConnectOutcome ConnectionFrame::serial_connect()
{
    bool isNumber = false;
    int address = unitTextBox->lineEdit->text().trimmed().toInt(&isNumber);
    if (!isNumber)
        address = -2;
    else if (address < 0 || address > 255)
        address = -1;

    bool portChosen = false;
    const QString port = serialPortName(portChosen);
    if (!portChosen) {
        NimboErrorMessageField->setText(translated("ErrComPort"));
        print("ErrInvalidConnectionInfoText");
        return ConnectOutcome::Failed;
    }
    if (address < 0) {
        NimboErrorMessageField->setText(translated(address == -1 ? "ErrModbusAddress" : "ErrModbusAddressInt"));
        return ConnectOutcome::Failed;
    }
    // The port name, not its list position: a re-listed port list must not reuse a connection
    // to another port.
    retarget({serialType, port, QString::number(address)});
    if (client.connected)
        return ConnectOutcome::Open;
    client.connect(address, port);
    return ConnectOutcome::Opening;
}

ConnectionFrame::ConnectOutcome ConnectionFrame::tcp_connect()
{
    const QString ip = ipAddressTextBox->lineEdit->text();
    const QString portText = tcpPortTextBox->lineEdit->text();
    bool isNumber = false;
    const int port = portText.trimmed().toInt(&isNumber);
    if (!isNumber || port <= 0 || port >= 8000) {
        // The message line stays empty; the console tells which ports are accepted.
        print("InfoIPPort");
        return ConnectOutcome::Failed;
    }
    retarget({tcpType, portText, ip});
    if (client.connected)
        return ConnectOutcome::Open;
    client.connect_tcp(ip, portText);
    return ConnectOutcome::Opening;
}

void ConnectionFrame::retarget(const ConnectionTarget& wanted)
{
    if (target == wanted)
        return;
    target = wanted;
    client.disconnect();
}

void ConnectionFrame::connectionSettled(bool open)
{
    login_OK = open;
    if (open)
        startAddressSearch();
    else
        continue_login();
}

// ---------------------------------------------------------------------------------------------
// Address search

void ConnectionFrame::startAddressSearch()
{
    setInputsEnabled(false);
    step = Step::Searching;
    loginButton->setText(translated("InfoLoginProcess"));
    loginButton->setStyleSheet(ButtonStyles::action());
    loginButton->setEnabled(true);

    auto* search = new ModbusAddressThread(client, this);
    modbusAddressThread = search;
    // Only the search of the running attempt may speak to the panel: a report that arrives after
    // a cancel belongs to a connection that is already closed.
    connect(search, &ModbusAddressThread::modbus_address_signal, this, [this, search](int address) {
        if (search == modbusAddressThread)
            receive_modbus_address(address);
    });
    connect(search, &ModbusAddressThread::modbus_text_signal, this, [this, search](const QString& text) {
        if (search == modbusAddressThread)
            receive_modbus_status(text);
    });
    connect(search, &QThread::finished, search, &QObject::deleteLater);
    search->start();
}

void ConnectionFrame::retireAddressSearch()
{
    if (!modbusAddressThread)
        return;
    modbusAddressThread->stop();
    disconnect(modbusAddressThread, nullptr, this, nullptr);
    modbusAddressThread = nullptr;
}

void ConnectionFrame::receive_modbus_address(int address)
{
    if (step != Step::Searching || !modbusAddressThread)
        return;
    const bool lost = modbusAddressThread->connectionLost();
    retireAddressSearch();
    setInputsEnabled(true);
    if (address != -1) {
        login_OK = true;
        client.unit = address;
        unitTextBox->lineEdit->setText(QString::number(address));
    } else {
        login_OK = false;
        NimboErrorMessageField->setText(translated(attemptType == serialType ? "ErrModbusCom" : "ErrTCPFail"));
        // A dead port or peer would only fail again: the next attempt opens it afresh.
        if (lost)
            client.disconnect();
    }
    continue_login();
}

void ConnectionFrame::receive_modbus_status(const QString& text)
{
    NimboErrorMessageField->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Password check and the end of an attempt

void ConnectionFrame::continue_login()
{
    if (login_OK)
        check_Nimbo_password();
    else
        finishLogin();
}

void ConnectionFrame::check_Nimbo_password()
{
    const QString guiPassword = GUIPasswordBox->lineEdit->text().trimmed();
    const QString levelPassword = levelPasswordBox->lineEdit->text().trimmed();
    // Characters, not bytes: a password with characters beyond ASCII passes and is cut to six bytes.
    const auto tooShortOrLong = [](const QString& text) { return text.toUcs4().size() != passwordLength; };
    if (tooShortOrLong(guiPassword) || tooShortOrLong(levelPassword)) {
        NimboErrorMessageField->setText(
            translated(tooShortOrLong(guiPassword) ? "ErrPass" : "ErrLevelPass", {Nimbo_serial_number}));
        client.authorization_level = 111;
        login_OK = false;
        finishLogin();
        return;
    }
    const auto levelRegisters = convert_password(levelPassword);
    const auto guiRegisters = convert_password(guiPassword);
    client.set_Nimbo_password(levelRegisters);
    client.set_GUI_password(guiRegisters);
    // Only a result decoded after these writes may count, never one of an earlier login.
    client.set_Nimbo_password_result(std::nullopt);

    step = Step::Checking;
    loginButton->setEnabled(false);
    if (client.connected) {
        passwordsWritten = true;
        const auto writeOrPrint = [this](int address, const std::array<uint16_t, 3>& registers,
                                         const char* errorKeyword) {
            try {
                if (client.modbus().writeRegisters(client.unit, address, registers).isError())
                    print(errorKeyword);
            } catch (const std::exception&) {
                print(errorKeyword);
            }
        };
        std::lock_guard<std::mutex> bus(client.lock);
        writeOrPrint(levelPasswordRegister, levelRegisters, "ErrWriteLevelPass");
        writeOrPrint(interfacePasswordRegister, guiRegisters, "ErrWritePass");
    }
    afterWait(passwordWaitMs,
              [this, guiPassword, levelPassword] { finishPasswordCheck(guiPassword, levelPassword); });
}

void ConnectionFrame::finishPasswordCheck(const QString& guiPassword, const QString& levelPassword)
{
    const std::optional<int> result = client.get_Nimbo_password_result();
    const int level = levelForResult(result);
    client.authorization_level = level;
    if (level <= 5) {
        static const QStringList levelInfo = {"InfoLevel0", "InfoLevel1", "InfoLevel2",
                                              "InfoLevel3", "InfoLevel4", "InfoLevel5"};
        custom_print(language().translate(levelInfo[level]));
        if (level == 0)
            client.set_raw_passwords(guiPassword, levelPassword);
        login_OK = true;
        if (const std::optional<SettingsSnapshot> settings = client.get_settings_list())
            emit settingsSignal(*settings);
    } else {
        if (level == 333)
            custom_print(
                translated("ErrUnexpected", {result ? QString::number(*result) : QStringLiteral("Not assigned")}));
        login_OK = false;
        NimboErrorMessageField->setText(translated(level == 111   ? "ErrLevelPassNoID"
                                           : level == 222 ? "ErrPassNoID"
                                                          : "ErrLoginFailed"));
    }
    clearPasswordRegisters();
    finishLogin();
}

void ConnectionFrame::clearPasswordRegisters()
{
    if (!passwordsWritten)
        return;
    passwordsWritten = false;
    if (!client.connected)
        return;
    static constexpr std::array<uint16_t, 6> zeros{};
    try {
        std::lock_guard<std::mutex> bus(client.lock);
        if (client.modbus().writeRegisters(client.unit, interfacePasswordRegister, zeros).isError())
            print("ErrResetRegister");
    } catch (const std::exception&) {
        print("ErrResetRegister");
    }
}

void ConnectionFrame::finishLogin()
{
    step = Step::Idle;
    QString message = translated("InfoNotLogin");
    if (login_OK) {
        NimboErrorMessageField->clear();
        Nimbo_serial_number = client.get_Nimbo_serial_number();
        message = translated("InfoLogin", {Nimbo_serial_number, QString::number(client.authorization_level)});
        setInputsEnabled(false);
        loginButton->setText(translated("Logout"));
        emit startCheckSignal(true);
        com_port_thread->stop();
    } else {
        setInputsEnabled(true);
        loginButton->setText(translated("Login"));
        emit startCheckSignal(false);
    }
    emit loginInfoSignal(message);
    emit loginInfoSignalTabs(client.authorization_level, login_OK);
    loginButton->setEnabled(true);
    loginButton->setStyleSheet(ButtonStyles::action());
}

// ---------------------------------------------------------------------------------------------
// Logout, Return, port list

void ConnectionFrame::logout(const QString& message)
{
    // Whatever attempt was under way is over: its timers and its search report are void.
    attempt++;
    retireAddressSearch();
    if (step == Step::Checking)
        clearPasswordRegisters();
    step = Step::Idle;

    client.disconnect();
    client.settings_refreshed = false;
    client.set_is_logging(false);
    client.set_validation_running(false);

    setInputsEnabled(true);
    loginButton->setText(translated("Login"));
    login_OK = false;
    emit loginInfoSignal(translated("InfoNotLogin"));
    emit loginInfoSignalTabs(client.authorization_level, false);
    emit startCheckSignal(false);
    loginButton->setEnabled(true);
    loginButton->setStyleSheet(ButtonStyles::action());
    com_port_thread->startWatch();
    if (!message.isEmpty())
        NimboErrorMessageField->setText(message);
}

void ConnectionFrame::OnPasswordReturnPressed()
{
    QLineEdit* gui = GUIPasswordBox->lineEdit;
    QLineEdit* level = levelPasswordBox->lineEdit;
    if (gui->text().isEmpty() && level->text().isEmpty())
        return;
    if (gui->text().isEmpty())
        gui->setText(level->text());
    else if (level->text().isEmpty())
        level->setText(gui->text());
    on_loginButton_clicked();
}

void ConnectionFrame::update_COM_ports(const ComPortList& ports)
{
    comports = ports;
    QComboBox* dropDown = PortsDropDownLabel->dropDown;
    dropDown->clear();
    dropDown->addItem(noPort);
    for (const ComPort& port : comports)
        dropDown->addItem(port.text());
    dropDown->setCurrentIndex(0);
}
