#include "NimboGUI.h"

#include "AnalogCalib.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "ControlStyles.h"
#include "CredentialStore.h"
#include "DebugWindow.h"
#include "InMain.h"
#include "InfoPage.h"
#include "InputPage.h"
#include "Language.h"
#include "LoginPage.h"
#include "Logos.h"
#include "Menu.h"
#include "OutputNumerical.h"
#include "RenderedImage.h"
#include "SettingsKeys.h"
#include "SetupFrame.h"
#include "TextRedirecor.h"
#include "Validation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QStringList tabTitleKeys = {"Login", "Settings", "Output", "Input", "Validation", "Information"};
constexpr int settingsTab = 1;
constexpr int inputTab = 3;

int previousEdition(int distributor) { return (distributor + 2) % 3; }
}  // namespace

QString NimboGUI::settingsOrganisation(int distributor)
{
    return Language::name_distributor[size_t(previousEdition(distributor))];
}

QString NimboGUI::settingsApplication(int distributor)
{
    return Language::device_name[size_t(previousEdition(distributor))];
}

QRect NimboGUI::defaultGeometry(int screenHeight) { return QRect(50, 50, 1450, screenHeight > 760 ? 900 : 760); }

QRect NimboGUI::defaultGeometry(const QRect& available)
{
    // The window, title bar and borders included, stays on a laptop screen. Where the screen is
    // smaller than the window would like, the window gives up its offset from the corner before
    // any of its size: on a laptop every line counts.
    const QRect preferred = defaultGeometry(available.height());
    const QSize room = available.size() - QSize(windowFrameAllowance, windowFrameAllowance);
    const QSize size = preferred.size().boundedTo(room);
    const QPoint offset(std::clamp(room.width() - size.width(), 0, preferred.left()),
                        std::clamp(room.height() - size.height(), 0, preferred.top()));
    return QRect(available.topLeft() + offset, size);
}

QPalette NimboGUI::setup_color(int distributor)
{
    QPalette palette;
    auto all = [&palette](QPalette::ColorRole role, QColor color) { palette.setColor(role, color); };
    auto disabled = [&palette](QPalette::ColorRole role, QColor color) {
        palette.setColor(QPalette::Disabled, role, color);
    };
    const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0);
    if (distributor == 1) {
        const QColor navy(0, 33, 71);
        all(QPalette::Window, navy);
        all(QPalette::WindowText, white);
        all(QPalette::Base, navy);
        all(QPalette::ToolTipBase, black);
        all(QPalette::ToolTipText, white);
        all(QPalette::Text, white);
        all(QPalette::Button, navy);
        all(QPalette::ButtonText, white);
        all(QPalette::BrightText, red);
        all(QPalette::HighlightedText, black);
        disabled(QPalette::Base, QColor(52, 102, 175));
        disabled(QPalette::Text, QColor(243, 222, 93));
        disabled(QPalette::Button, QColor(128, 128, 128));
        disabled(QPalette::ButtonText, QColor(6, 66, 143));
        return palette;
    }
    const QColor dark(53, 53, 53), blue(42, 130, 218), disabledText(90, 90, 90);
    all(QPalette::Window, dark);
    all(QPalette::WindowText, white);
    all(QPalette::Base, QColor(25, 25, 25));
    all(QPalette::AlternateBase, dark);
    all(QPalette::ToolTipBase, black);
    all(QPalette::ToolTipText, white);
    all(QPalette::Text, white);
    all(QPalette::Button, dark);
    all(QPalette::ButtonText, white);
    all(QPalette::BrightText, red);
    all(QPalette::Link, blue);
    all(QPalette::Highlight, blue);
    all(QPalette::HighlightedText, black);
    disabled(QPalette::Base, QColor(49, 49, 49));
    disabled(QPalette::Text, disabledText);
    disabled(QPalette::Button, QColor(42, 42, 42));
    disabled(QPalette::ButtonText, disabledText);
    disabled(QPalette::Window, QColor(49, 49, 49));
    disabled(QPalette::WindowText, disabledText);
    return palette;
}

NimboGUI::NimboGUI(QApplication& /*app*/, int distributor, SessionDurations durations)
    : langua(Language::instance(distributor)), logos(Logos::instance(distributor)),
      settings(std::make_unique<QSettings>(settingsOrganisation(distributor), settingsApplication(distributor))),
      ownedClient_(std::make_unique<Client>()), client(*ownedClient_), distributor_(distributor), durations_(durations)
{
    readLanguageAndConnectionType();

    // Each page scrolls inside its tab, so the tab bar stays in sight on a small screen, and the
    // status box, where every action answers, sits below the tabs outside their scrolling.
    setStyleSheet(ControlStyles::sheet());
    statusSplitter_ = new QSplitter(Qt::Vertical, this);
    statusSplitter_->setObjectName("statusSplitter");
    statusSplitter_->setChildrenCollapsible(false);
    tabs = new QTabWidget(statusSplitter_);
    tabs->setObjectName("tabs");
    debugOutput_ = new QTextEdit;
    debugOutput_->setObjectName("debugOutput");
    debugOutput_->setReadOnly(true);
    debugWindow_ = new DebugWindow(debugOutput_, statusSplitter_);
    statusSplitter_->addWidget(tabs);
    statusSplitter_->addWidget(debugWindow_);
    // A taller or shorter window changes the pages' room; the status box keeps its height.
    statusSplitter_->setStretchFactor(0, 1);
    statusSplitter_->setStretchFactor(1, 0);
    setCentralWidget(statusSplitter_);

    restoreGeometry();
    restoreStatusHeight();

    // Nothing is remembered until the credential store answers (rememberPasswords): waiting for
    // it here would hold back the first paint by a D-Bus round trip, or for good when it is locked.
    client.set_raw_passwords({}, {});
    credentials_ = std::make_unique<CredentialStore>(settingsApplication(distributor));

    connectionFrame = new ConnectionFrame(client, nullptr, durations.login);
    connect(connectionFrame, &ConnectionFrame::attemptStarting, this, &NimboGUI::buildPages);
    connect(connectionFrame, &ConnectionFrame::loginInfoSignalTabs, this, &NimboGUI::accept);
    connect(connectionFrame, &ConnectionFrame::startCheckSignal, this, &NimboGUI::start_check_signal);
    connect(connectionFrame, &ConnectionFrame::languageSignal, this, &NimboGUI::update_text);
    restoreLink();

    loginpage = new LoginPage(client, *connectionFrame, this);
    connect(connectionFrame, &ConnectionFrame::loginInfoSignal, loginpage, &LoginPage::updateLoginInfo);
    buildTabs();
    setWindowTitle(langua.translate("InterfaceTitle"));

    // A window that is not shown gets its pages and asks the store at once; a shown one after its
    // first paint.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            afterFirstPaint();
    });
}

void NimboGUI::buildPages()
{
    if (menu_)
        return;
    liveSession_ = std::make_unique<LiveSession>(
        client, LiveSessionTiming{durations_.polling, durations_.identityStartDelay, durations_.identityCheckPeriod});
    connect(liveSession_.get(), &LiveSession::logoutRequested, this, &NimboGUI::logoutFor);
    menu_ = new Menu(client, *connectionFrame, *liveSession_);
    outputNumerical_ = new OutputNumerical(client, *liveSession_);
    outputNumerical_->showDeviceInformation(settings->value(SettingsKeys::deviceInformationShown, false).toBool());
    connect(connectionFrame, &ConnectionFrame::loginInfoSignal, outputNumerical_, &OutputNumerical::updateLoginInfo);
    inputPage_ = new InputPage(client, *connectionFrame, *liveSession_);
    validation_ = new Validation(client, *connectionFrame, *liveSession_, nullptr, durations_.validation);
    connect(validation_, &Validation::validationSignal, this, &NimboGUI::activate_tabs);
    infopage_ = new InfoPage(client, *connectionFrame);

    // Each page takes the place of its stand-in inside the tab's scroll area; the tab keeps its
    // title and state.
    QWidget* pages[] = {loginpage, menu_, outputNumerical_, inputPage_, validation_, infopage_};
    for (int i = 1; i < 6; ++i)
        delete pageScrollArea(i)->takeWidget();
    for (int i = 1; i < 6; ++i)
        pageScrollArea(i)->setWidget(pages[i]);

    loginpage->set_windows_instances(menu_, outputNumerical_, validation_, infopage_);
    outputNumerical_->set_windows_instances(menu_, loginpage, validation_, infopage_);
    menu_->set_windows_instances(outputNumerical_, loginpage, validation_, infopage_);
    infopage_->set_windows_instances(loginpage, menu_, validation_, outputNumerical_);
    validation_->set_windows_instances(menu_, loginpage, outputNumerical_, infopage_);

    onMainThread_ = new InMain(this);
    redirector_ = std::make_unique<TextRedirecor>(debugOutput_, onMainThread_);
    redirector_->install();

    // The main loop runs from here on, logged in or not.
    liveSession_->start();
}

QTextEdit* NimboGUI::console()
{
    buildPages();
    return debugOutput_;
}

Menu* NimboGUI::menu()
{
    buildPages();
    return menu_;
}

OutputNumerical* NimboGUI::outputNumerical()
{
    buildPages();
    return outputNumerical_;
}

InputPage* NimboGUI::inputPage()
{
    buildPages();
    return inputPage_;
}

Validation* NimboGUI::validation()
{
    buildPages();
    return validation_;
}

InfoPage* NimboGUI::infopage()
{
    buildPages();
    return infopage_;
}

LiveSession* NimboGUI::liveSession()
{
    buildPages();
    return liveSession_.get();
}

bool NimboGUI::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !startFinished_)
        QTimer::singleShot(0, this, &NimboGUI::afterFirstPaint);
    return QMainWindow::event(event);
}

void NimboGUI::afterFirstPaint()
{
    if (startFinished_)
        return;
    startFinished_ = true;
    // The kept rendering: showing the window would otherwise render the SVG at every start. The
    // first paint does not need the icon.
    setWindowIcon(QIcon(RenderedImage::pixmap(logos.icon_picture)));
    buildPages();
    requestStoredPasswords();
}

void NimboGUI::requestStoredPasswords()
{
    // Starting the first job costs synchronous D-Bus look-ups (which store, which bus), which the
    // first paint should not wait for: called once, from afterFirstPaint.
    credentials_->loadAsync(*settings, this,
                            [this](const CredentialStore::Passwords& stored) { rememberPasswords(stored); });
}

NimboGUI::~NimboGUI()
{
    // No thread may outlive the objects it touches.
    if (liveSession_)
        liveSession_->stop();
    // Before the link goes: the device must not keep outputting its validation values.
    if (validation_)
        validation_->stop_for_close();
    // A running 4-20 mA output test would hold the loop at its test current with nobody to end it.
    if (menu_ && menu_->setupFrame)
        menu_->setupFrame->calibrationPanel()->stop_for_close();
    // A window destroyed without being closed still ends the session with the link open, so the
    // login registers are cleared.
    if (connectionFrame
        && (connectionFrame->login_OK || connectionFrame->session().attemptRunning() || client.connected()))
        connectionFrame->logout();
    if (redirector_)
        redirector_->uninstall();
    // The pages and the panel hold the client and the session, which go with the members, before
    // QWidget's destructor would delete them.
    delete takeCentralWidget();
}

void NimboGUI::readLanguageAndConnectionType()
{
    // The first value that is missing or unusable ends the reading; the rest keep their defaults.
    bool ok = false;
    const int language = settings->value(SettingsKeys::language).toString().toInt(&ok);
    if (!ok || language < 1 || language > 3)
        return;
    langua.current_language = language;
    const int connectionType = settings->value(SettingsKeys::communicationType).toString().toInt(&ok);
    if (!ok || connectionType < 1 || connectionType > 2)
        return;
    langua.current_connection_type = connectionType;
}

void NimboGUI::restoreLink()
{
    ConnectionFrame::LinkFields fields;
    fields.ipAddress = settings->value(SettingsKeys::ipAddress).toString();
    fields.tcpPort = settings->value(SettingsKeys::tcpPort).toString();
    fields.serialPort = settings->value(SettingsKeys::serialPort).toString();
    fields.modbusAddress = settings->value(SettingsKeys::modbusAddress).toString();
    connectionFrame->restoreLinkFields(fields);
}

void NimboGUI::restoreGeometry()
{
    const QVariant size = settings->value(SettingsKeys::windowSize);
    const QVariant position = settings->value(SettingsKeys::windowPosition);
    const bool stored = size.metaType().id() == QMetaType::QSize && size.toSize().isValid()
                        && position.metaType().id() == QMetaType::QPoint;
    // The screen the window would open on, or the primary one when it lies on none (a screen
    // unplugged since).
    const QScreen* screen = stored ? QGuiApplication::screenAt(position.toPoint()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect fallback = screen ? defaultGeometry(available) : defaultGeometry(0);
    // A window saved on a larger screen would hang over this one's edges, its buttons out of reach.
    const bool fits =
        stored
        && (!screen || available.contains(QRect(position.toPoint(), size.toSize() + QSize(0, windowFrameAllowance))));
    if (fits) {
        resize(size.toSize());
        move(position.toPoint());
    } else {
        resize(fallback.size());
        move(fallback.topLeft());
    }
}

void NimboGUI::restoreStatusHeight()
{
    // The height the user last gave the status box, within what the window allows; else six lines
    // where the pages keep their room, four on a small screen.
    bool ok = false;
    int statusHeight = settings->value(SettingsKeys::statusHeight).toInt(&ok);
    const int lowest = debugWindow_->heightFor(DebugWindow::minimumLines);
    const int highest = std::max(lowest, height() / 2);
    if (!ok || statusHeight <= 0) {
        const int sixLines = debugWindow_->heightFor(DebugWindow::shownLines);
        statusHeight = height() - sixLines >= roomForPages ? sixLines : lowest;
    }
    statusHeight = std::clamp(statusHeight, lowest, highest);
    statusSplitter_->setSizes({std::max(0, height() - statusHeight), statusHeight});
}

void NimboGUI::buildTabs()
{
    // Empty stand-ins until buildPages: only their titles show, and their tabs are disabled.
    for (int i = 0; i < 6; ++i) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("pageScrollArea%1").arg(i));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(i == 0 ? static_cast<QWidget*>(loginpage) : new QWidget);
        tabs->addTab(scroll, langua.translate(tabTitleKeys[i]));
        tabs->setTabEnabled(i, i == 0);
    }
}

QScrollArea* NimboGUI::pageScrollArea(int index) const { return qobject_cast<QScrollArea*>(tabs->widget(index)); }

QWidget* NimboGUI::tabPage(int index) const
{
    const QScrollArea* scroll = pageScrollArea(index);
    return scroll ? scroll->widget() : nullptr;
}

void NimboGUI::showPage(QWidget* page)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabPage(i) == page)
            tabs->setCurrentIndex(i);
}

void NimboGUI::update_text()
{
    setWindowTitle(langua.translate("InterfaceTitle"));
    for (int i = 0; i < 6; ++i)
        tabs->setTabText(i, langua.translate(tabTitleKeys[i]));
    loginpage->update_text();
    debugWindow_->update_text();
    if (!menu_)
        return;  // the pages take the current language when they are built
    menu_->update_text();
    outputNumerical_->update_text();
    inputPage_->update_text();
    validation_->update_text();
    infopage_->update_text();
}

void NimboGUI::accept(int level, bool logged_in)
{
    for (int i = 1; i < 6; ++i)
        tabs->setTabEnabled(i, logged_in);
    if (!logged_in)
        return;
    buildPages();  // normally long there: a login takes seconds
    tabs->setTabEnabled(inputTab, level == 4 || level == 5);
    tabs->setCurrentIndex(settingsTab);
}

void NimboGUI::activate_tabs(bool activate) { tabs->setTabEnabled(settingsTab, activate); }

void NimboGUI::start_check_signal(bool start)
{
    if (start)
        liveSession()->watchIdentity(true);
    else if (liveSession_)
        liveSession_->watchIdentity(false);
}

void NimboGUI::checking_ID(bool sameDevice)
{
    if (!sameDevice)
        logoutFor(LiveSession::LogoutReason::AnotherDevice);
}

void NimboGUI::logoutFor(LiveSession::LogoutReason reason)
{
    // The identity watch may report after the login it watched has ended, and the downloader asks
    // again at every poll past the limit until the link is closed: the session has ended already.
    const bool ended =
        reason == LiveSession::LogoutReason::AnotherDevice || reason == LiveSession::LogoutReason::StaleData;
    if (ended && !connectionFrame->login_OK)
        return;
    // Worded again in the language the user may switch to while the reason is shown.
    connectionFrame->logout(
        ConnectionFrame::Wording([session = liveSession(), reason] { return session->reasonText(reason); }));
}

void NimboGUI::rememberPasswords(const CredentialStore::Passwords& stored)
{
    stored_ = stored;
    const auto [gui, level0] = client.get_raw_passwords();
    // A level-0 login that ended meanwhile set the passwords it used: those are newer.
    if (gui.isEmpty() && level0.isEmpty())
        client.set_raw_passwords(stored.gui, stored.level0);
    // What the user typed meanwhile, or a login under way, keeps its passwords.
    connectionFrame->offerRememberedPasswords(stored.gui, stored.level0);
}

void NimboGUI::saveSettings()
{
    settings->setValue(SettingsKeys::windowSize, size());
    settings->setValue(SettingsKeys::windowPosition, pos());
    settings->setValue(SettingsKeys::statusHeight, debugWindow_->height());
    if (outputNumerical_)
        settings->setValue(SettingsKeys::deviceInformationShown, outputNumerical_->deviceInformationShown());
    settings->setValue(SettingsKeys::language, langua.current_language.load());
    settings->setValue(SettingsKeys::communicationType, langua.current_connection_type.load());
    const ConnectionFrame::LinkFields link = connectionFrame->linkFields();
    settings->setValue(SettingsKeys::ipAddress, link.ipAddress);
    settings->setValue(SettingsKeys::tcpPort, link.tcpPort);
    settings->setValue(SettingsKeys::serialPort, link.serialPort);
    settings->setValue(SettingsKeys::modbusAddress, link.modbusAddress);
    settings->sync();
    const auto [gui, level0] = client.get_raw_passwords();
    const CredentialStore::Passwords current{gui, level0};
    // Unchanged passwords need no write; neither do none at all while the store never answered,
    // which would erase what it holds.
    if (stored_ ? current == *stored_ : current == CredentialStore::Passwords{})
        return;
    // Bounded: a locked store would otherwise hold the closing window.
    credentials_->save(current, durations_.credentialWriteBound);
}

void NimboGUI::closeEvent(QCloseEvent* event)
{
    saveSettings();
    // A validation run ends with the device's output switched off and the logging given back.
    if (validation_)
        validation_->stop_for_close();
    // A running 4-20 mA output test would hold the loop at its test current with nobody to end it.
    if (menu_ && menu_->setupFrame)
        menu_->setupFrame->calibrationPanel()->stop_for_close();
    // Last attempt at the queued log rows; those still unwritten are reported as lost.
    client.flushLogQueue(LogWriter::QueueEnd::Discard);
    // Ends the login while the link is still open, so no password stays in the device.
    connectionFrame->logout();
    // The polling ends with the window: nothing may touch the bus once the close has begun.
    if (liveSession_)
        liveSession_->stopPolling();
    event->accept();
}
