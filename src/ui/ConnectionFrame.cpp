#include "ConnectionFrame.h"

#include "ButtonStyles.h"
#include "COMPortThread.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LineLabel.h"
#include "ModbusAddress.h"
#include "PlaceholderText.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int serialType = 1;
constexpr int tcpType = 2;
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

ConnectionFrame::ConnectionFrame(Client& client_, QWidget* parent, LoginSession::Durations durations)
    : QWidget(parent), client(client_), session_(client_, durations)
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
    // The session's own end clears the login registers of an attempt cut short.
    com_port_thread->stop();
}

void ConnectionFrame::geometry()
{
    loginGroup = new QGroupBox(this);
    loginGroup->setObjectName("loginGroup");

    ConnectionTypeDropDownLabel = new DropDownLabel(translated("CommunicationType"), {"Serial", "TCP"}, nullptr, false,
                                                    true, "InfoCommunication");
    ConnectionTypeDropDownLabel->dropDown->setCurrentIndex(language().current_connection_type - 1);
    LanguageDropDownLabel =
        new DropDownLabel(translated("Language"), {"English", "Deutsch", "中文"}, nullptr, false, true, "InfoLanguage");
    LanguageDropDownLabel->dropDown->setCurrentIndex(language().current_language - 1);

    ipAddressTextBox = new LineLabel(translated("IPAddress"), {}, false, nullptr, false, true, "InfoIPAddress");
    tcpPortTextBox = new LineLabel(translated("TCPPort"), "502", false, nullptr, false, true, "InfoIPPort");
    tcpPortTextBox->lineEdit->setValidator(new QIntValidator(0, 65535, tcpPortTextBox->lineEdit));

    // No listing here: it costs tens of milliseconds. The list arrives with the watch's first
    // report, "----" alone until then.
    com_port_thread = new COMPortThread(this);
    PortsDropDownLabel = new DropDownLabel(translated("COMPorts"), {}, nullptr, false, true, "InfoCOMPort");
    // Editable: a port the system lists late, a virtual port or a pseudo-terminal can be typed.
    PortsDropDownLabel->dropDown->setEditable(true);
    PortsDropDownLabel->dropDown->setInsertPolicy(QComboBox::NoInsert);
    update_COM_ports({});

    unitTextBox = new LineLabel(translated("ModbusAddress"), "18");
    unitTextBox->lineEdit->setValidator(new QIntValidator(0, ModbusAddress::last, unitTextBox->lineEdit));

    GUIPasswordBox = new LineLabel(translated("InterfacePass"), {}, false, nullptr, true, true, "InfoGUIPassword");
    levelPasswordBox = new LineLabel(translated("LevelPass"), {}, false, nullptr, true, true, "InfoAuthorizationEnter");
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
    // Return on the focused button acts as Space does, as on a dialog's buttons; a logout either
    // way says that the user logged out.
    loginButton->setAutoDefault(true);
}

void ConnectionFrame::control()
{
    connect(loginButton, &QPushButton::clicked, this, &ConnectionFrame::on_loginButton_clicked);
    connect(GUIPasswordBox->lineEdit, &QLineEdit::returnPressed, this, &ConnectionFrame::OnPasswordReturnPressed);
    connect(levelPasswordBox->lineEdit, &QLineEdit::returnPressed, this, &ConnectionFrame::OnPasswordReturnPressed);
    connect(LanguageDropDownLabel->dropDown, &QComboBox::activated, this, [this](int index) {
        language().current_language = index + 1;
        emit languageSignal();
    });
    connect(ConnectionTypeDropDownLabel->dropDown, &QComboBox::activated, this, [this](int index) {
        language().current_connection_type = index + 1;
        applyConnectionType();
    });
    connect(com_port_thread, &COMPortThread::COM_signal, this,
            [this] { update_COM_ports(com_port_thread->reportedPorts()); });

    connect(&session_, &LoginSession::searchStarted, this, &ConnectionFrame::showSearching);
    connect(&session_, &LoginSession::searchProgress, NimboErrorMessageField, &QLabel::setText);
    connect(&session_, &LoginSession::addressFound, this,
            [this](int address) { unitTextBox->lineEdit->setText(QString::number(address)); });
    connect(&session_, &LoginSession::finished, this, &ConnectionFrame::finishLogin);
}

void ConnectionFrame::appearance()
{
    loginGroup->setFont(QFont(Defines::font));
    loginGroup->setStyleSheet(GroupStyles::titled(0));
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
    ipAddressTextBox->label->setText(translated("IPAddress"));
    tcpPortTextBox->label->setText(translated("TCPPort"));
    unitTextBox->label->setText(translated("ModbusAddress"));
    GUIPasswordBox->label->setText(translated("InterfacePass"));
    levelPasswordBox->label->setText(translated("LevelPass"));
    const LoginSession::State state = session_.state();
    if (state == LoginSession::State::Searching || state == LoginSession::State::Checking)
        loginButton->setText(translated("InfoLoginProcess"));
    else
        loginButton->setText(translated(login_OK ? "Logout" : "Login"));
    if (logoutReason_)
        NimboErrorMessageField->setText(logoutReason_());
    // The pages' login lines are still in the language before.
    if (!login_OK && !session_.attemptRunning())
        emit loginInfoSignal(logoutReason_ ? logoutReason_() : translated("InfoNotLogin"));
}

void ConnectionFrame::setInputsEnabled(bool enabled)
{
    for (QWidget* field : std::initializer_list<QWidget*>{PortsDropDownLabel, LanguageDropDownLabel, unitTextBox,
                                                          ConnectionTypeDropDownLabel, ipAddressTextBox, tcpPortTextBox,
                                                          GUIPasswordBox, levelPasswordBox})
        field->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Login button

void ConnectionFrame::on_loginButton_clicked()
{
    // The connect wait runs to its end; Return in a password box may arrive meanwhile.
    if (session_.state() == LoginSession::State::Connecting)
        return;
    showMessage({});
    loginButton->setEnabled(false);
    loginButton->setStyleSheet(ButtonStyles::grey());
    // While searching or checking the button reads "click to cancel": it ends the attempt.
    if (login_OK) {
        logout([] { return translated("InfoLogoutUser"); });
        // Whoever comes to the PC next types the level again; the interface password may stay.
        levelPasswordBox->lineEdit->clear();
    } else if (session_.attemptRunning()) {
        logout([] { return translated("InfoLoginCancelled"); });
    } else {
        startAttempt();
    }
}

void ConnectionFrame::startAttempt()
{
    emit attemptStarting();
    const bool serial = language().current_connection_type == serialType;
    std::optional<LoginSession::Request> request = serial ? serialRequest() : tcpRequest();
    if (!request) {
        LoginSession::Outcome refused;
        refused.level = client.authorization_level();
        refused.message = NimboErrorMessageField->text();
        finishLogin(refused);
        return;
    }
    request->interfacePassword = GUIPasswordBox->lineEdit->text();
    request->levelPassword = levelPasswordBox->lineEdit->text();
    // Nothing typed may change under a running attempt: a switched connection type would stay
    // wrong for the whole session.
    setInputsEnabled(false);
    session_.start(*request);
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

std::optional<LoginSession::Request> ConnectionFrame::serialRequest()
{
    bool isNumber = false;
    int address = unitTextBox->lineEdit->text().trimmed().toInt(&isNumber);
    if (!isNumber)
        address = -2;
    else if (!ModbusAddress::isDeviceAddress(address))
        address = -1;

    bool portChosen = false;
    // The port name, not its list position: a re-listed port list must not reuse a connection
    // to another port.
    const QString port = serialPortName(portChosen);
    if (!portChosen) {
        NimboErrorMessageField->setText(translated("ErrComPort"));
        print("ErrInvalidConnectionInfoText");
        return std::nullopt;
    }
    if (address < 0) {
        NimboErrorMessageField->setText(translated(address == -1 ? "ErrModbusAddress" : "ErrModbusAddressInt"));
        return std::nullopt;
    }
    LoginSession::Request request;
    request.type = LoginSession::LinkType::Serial;
    request.port = port;
    request.unit = address;
    return request;
}

std::optional<LoginSession::Request> ConnectionFrame::tcpRequest()
{
    const QString portText = tcpPortTextBox->lineEdit->text();
    bool isNumber = false;
    const int port = portText.trimmed().toInt(&isNumber);
    if (!isNumber || port <= 0 || port >= tcpPortLimit) {
        // The message line stays empty; the console tells which ports are accepted.
        print("InfoIPPort");
        return std::nullopt;
    }
    LoginSession::Request request;
    request.type = LoginSession::LinkType::Tcp;
    request.host = ipAddressTextBox->lineEdit->text();
    request.port = portText;
    return request;
}

void ConnectionFrame::showMessage(const QString& text)
{
    logoutReason_ = nullptr;
    NimboErrorMessageField->setText(text);
}

void ConnectionFrame::showSearching()
{
    loginButton->setText(translated("InfoLoginProcess"));
    loginButton->setStyleSheet(ButtonStyles::action());
    loginButton->setEnabled(true);
}

void ConnectionFrame::finishLogin(const LoginSession::Outcome& outcome)
{
    login_OK = outcome.logged_in;
    QString message = translated("InfoNotLogin");
    if (login_OK) {
        showMessage({});
        Nimbo_serial_number = outcome.serialNumber;
        if (outcome.settings)
            emit settingsSignal(*outcome.settings);
        message = translated("InfoLogin", {Nimbo_serial_number, QString::number(client.authorization_level())});
        setInputsEnabled(false);
        loginButton->setText(translated("Logout"));
        emit startCheckSignal(true);
        com_port_thread->stop();
    } else {
        showMessage(outcome.message);
        setInputsEnabled(true);
        loginButton->setText(translated("Login"));
        emit startCheckSignal(false);
    }
    emit loginInfoSignal(message);
    emit loginInfoSignalTabs(client.authorization_level(), login_OK);
    loginButton->setEnabled(true);
    loginButton->setStyleSheet(ButtonStyles::action());
}

// ---------------------------------------------------------------------------------------------
// Logout, Return, port list

void ConnectionFrame::logout(const QString& reason)
{
    if (reason.isEmpty())
        logout(Wording{});
    else
        logout([reason] { return reason; });
}

void ConnectionFrame::logout(const Wording& wording)
{
    const QString reason = wording ? wording() : QString();
    if (!reason.isEmpty())
        custom_print(reason);
    emit sessionEnding(reason);
    session_.logout();
    // Logging is off now; rows a file still owes are tried once more and, if still unwritten,
    // reported with their count and file (they wait for the next logging run).
    client.flushLogQueue(LogWriter::QueueEnd::Keep);
    setInputsEnabled(true);
    loginButton->setText(translated("Login"));
    login_OK = false;
    emit loginInfoSignal(reason.isEmpty() ? translated("InfoNotLogin") : reason);
    emit loginInfoSignalTabs(client.authorization_level(), false);
    emit startCheckSignal(false);
    loginButton->setEnabled(true);
    loginButton->setStyleSheet(ButtonStyles::action());
    com_port_thread->startWatch();
    if (!reason.isEmpty()) {
        showMessage(reason);
        logoutReason_ = wording;
    }
}

void ConnectionFrame::OnPasswordReturnPressed()
{
    QLineEdit* gui = GUIPasswordBox->lineEdit;
    QLineEdit* level = levelPasswordBox->lineEdit;
    if (gui->text().isEmpty() && level->text().isEmpty())
        return;
    if (session_.attemptRunning() || login_OK)
        return;
    if (gui->text().isEmpty())
        gui->setText(level->text());
    else if (level->text().isEmpty())
        level->setText(gui->text());
    on_loginButton_clicked();
}

void ConnectionFrame::prefill(const LinkArguments& link)
{
    if (link.type() != LinkArguments::Type::None) {
        const int type = link.useTcp() ? tcpType : serialType;
        language().current_connection_type = type;
        ConnectionTypeDropDownLabel->dropDown->setCurrentIndex(type - 1);
        applyConnectionType();
    }
    if (link.useTcp()) {
        ipAddressTextBox->lineEdit->setText(link.host());
        tcpPortTextBox->lineEdit->setText(link.tcpPort());
    } else if (link.type() == LinkArguments::Type::Rtu) {
        prefilledPort_ = link.device();
        PortsDropDownLabel->dropDown->setEditText(prefilledPort_);
    }
    if (link.unitGiven() || link.type() != LinkArguments::Type::None) {
        unitTextBox->lineEdit->setText(QString::number(link.unit()));
        // A TCP login probes the client's address first, not the (hidden) address box.
        client.set_unit(link.unit());
    }
}

ConnectionFrame::LinkFields ConnectionFrame::linkFields() const
{
    bool portChosen = false;
    const QString port = serialPortName(portChosen);
    return {ipAddressTextBox->lineEdit->text().trimmed(), tcpPortTextBox->lineEdit->text().trimmed(),
            portChosen ? port : QString(), unitTextBox->lineEdit->text().trimmed()};
}

void ConnectionFrame::restoreLinkFields(const LinkFields& fields)
{
    if (!fields.ipAddress.trimmed().isEmpty())
        ipAddressTextBox->lineEdit->setText(fields.ipAddress.trimmed());
    bool isNumber = false;
    const int port = fields.tcpPort.trimmed().toInt(&isNumber);
    if (isNumber && port > 0 && port < tcpPortLimit)
        tcpPortTextBox->lineEdit->setText(QString::number(port));
    if (!fields.serialPort.trimmed().isEmpty()) {
        // Kept over port list updates like a device from the command line: the adapter may be
        // listed late or not at all (a pseudo-terminal).
        prefilledPort_ = fields.serialPort.trimmed();
        PortsDropDownLabel->dropDown->setEditText(prefilledPort_);
    }
    // Only an address the panel would log in with: anything else was typed and never used.
    const int unit = LinkArguments::parseUnit(fields.modbusAddress);
    if (ModbusAddress::isDeviceAddress(unit)) {
        unitTextBox->lineEdit->setText(QString::number(unit));
        client.set_unit(unit);
    }
}

bool ConnectionFrame::offerRememberedPasswords(const QString& gui, const QString& level0)
{
    QLineEdit* guiBox = GUIPasswordBox->lineEdit;
    QLineEdit* levelBox = levelPasswordBox->lineEdit;
    if (guiBox->isModified() || levelBox->isModified() || !guiBox->text().isEmpty() || !levelBox->text().isEmpty()
        || login_OK || session_.attemptRunning())
        return false;
    guiBox->setText(gui.trimmed());
    levelBox->setText(level0.trimmed());
    return true;
}

void ConnectionFrame::update_COM_ports(const ComPortList& ports)
{
    // A device from the command line stays in the field while nobody chose another one.
    const bool keepPrefilled =
        !prefilledPort_.isEmpty() && PortsDropDownLabel->dropDown->currentText().trimmed() == prefilledPort_;
    comports = ports;
    QComboBox* dropDown = PortsDropDownLabel->dropDown;
    dropDown->clear();
    dropDown->addItem(noPort);
    for (const ComPort& port : comports)
        dropDown->addItem(port.text());
    dropDown->setCurrentIndex(0);
    if (keepPrefilled)
        dropDown->setEditText(prefilledPort_);
}
