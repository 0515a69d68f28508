#include "NimboGUI.h"

#include "CheckID.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "CredentialStore.h"
#include "InMain.h"
#include "InfoPage.h"
#include "InputPage.h"
#include "Language.h"
#include "LineLabel.h"
#include "LoginPage.h"
#include "Logos.h"
#include "Menu.h"
#include "OutputNumerical.h"
#include "RenderedImage.h"
#include "SettingsKeys.h"
#include "TextRedirecor.h"
#include "Validation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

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
      client(Client::instance()), distributor_(distributor), credentialWriteBound_(durations.credentialWriteBound)
{
    readLanguageAndConnectionType();

    auto* scroll = new QScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    tabs = new QTabWidget(content);
    tabs->setObjectName("tabs");
    contentLayout->addWidget(tabs);
    scroll->setWidget(content);
    setCentralWidget(scroll);

    restoreGeometry();
    // The kept rendering: showing the window would otherwise render the SVG at every start.
    setWindowIcon(QIcon(RenderedImage::pixmap(logos.icon_picture)));

    // Nothing is remembered until the credential store answers (rememberPasswords): waiting for
    // it here would hold back the first paint by a D-Bus round trip, or for good when it is locked.
    client.set_raw_passwords({}, {});
    credentials_ = std::make_unique<CredentialStore>(settingsApplication(distributor));

    connectionFrame = new ConnectionFrame(client, nullptr, durations.login);
    connect(connectionFrame, &ConnectionFrame::loginInfoSignalTabs, this, &NimboGUI::accept);
    connect(connectionFrame, &ConnectionFrame::startCheckSignal, this, &NimboGUI::start_check_signal);
    connect(connectionFrame, &ConnectionFrame::languageSignal, this, &NimboGUI::update_text);

    loginpage = new LoginPage(client, *connectionFrame, this);
    connect(connectionFrame, &ConnectionFrame::loginInfoSignal, loginpage, &LoginPage::updateLoginInfo);
    menu = new Menu(client, *connectionFrame);
    outputNumerical = new OutputNumerical(client, *connectionFrame, nullptr, durations.polling);
    connect(connectionFrame, &ConnectionFrame::loginInfoSignal, outputNumerical, &OutputNumerical::updateLoginInfo);
    inputPage = new InputPage(client, *connectionFrame, nullptr, durations.polling);
    validation = new Validation(client, *connectionFrame, nullptr, durations.validation);
    connect(validation, &Validation::validationSignal, this, &NimboGUI::activate_tabs);
    infopage = new InfoPage(client, *connectionFrame);

    buildTabs();
    loginpage->set_windows_instances(menu, outputNumerical, validation, infopage);
    outputNumerical->set_windows_instances(menu, loginpage, validation, infopage);
    menu->set_windows_instances(outputNumerical, loginpage, validation, infopage);
    infopage->set_windows_instances(loginpage, menu, validation, outputNumerical);
    validation->set_windows_instances(menu, loginpage, outputNumerical, infopage);

    onMainThread = new InMain(this);
    redirector_ = std::make_unique<TextRedirecor>(menu->debugOutput, onMainThread);
    redirector_->install();

    setWindowTitle(langua.translate("InterfaceTitle"));

    check_ID = new CheckID(*outputNumerical, this, durations.identityStartDelay, durations.identityCheckPeriod);
    connect(check_ID, &CheckID::my_signal, this, &NimboGUI::checking_ID, Qt::QueuedConnection);

    // A window that is not shown asks the store at once; a shown one after its first paint.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            requestStoredPasswords();
    });
}

bool NimboGUI::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !passwordsRequested_)
        QTimer::singleShot(0, this, &NimboGUI::requestStoredPasswords);
    return QMainWindow::event(event);
}

void NimboGUI::requestStoredPasswords()
{
    // Starting the first job costs synchronous D-Bus look-ups (which store, which bus), which the
    // first paint should not wait for.
    if (passwordsRequested_)
        return;
    passwordsRequested_ = true;
    credentials_->loadAsync(*settings, this,
                            [this](const CredentialStore::Passwords& stored) { rememberPasswords(stored); });
}

NimboGUI::~NimboGUI()
{
    // No thread may outlive the objects it touches.
    if (outputNumerical)
        outputNumerical->stop_threads();
    if (inputPage)
        inputPage->stop_threads();
    if (check_ID) {
        check_ID->shutdown();
        check_ID->wait();
    }
    // Before the link goes: the device must not keep outputting its validation values.
    if (validation)
        validation->stop_for_close();
    // A window destroyed without being closed still ends the session with the link open, so the
    // login registers are cleared.
    if (connectionFrame
        && (connectionFrame->login_OK || connectionFrame->session().attemptRunning() || client.connected))
        connectionFrame->logout();
    if (redirector_)
        redirector_->uninstall();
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

void NimboGUI::restoreGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect fallback = defaultGeometry(screen ? screen->geometry().height() : 0);
    const QVariant size = settings->value(SettingsKeys::windowSize);
    const QVariant position = settings->value(SettingsKeys::windowPosition);
    const bool usable = size.metaType().id() == QMetaType::QSize && size.toSize().isValid()
                        && position.metaType().id() == QMetaType::QPoint;
    if (usable) {
        resize(size.toSize());
        move(position.toPoint());
    } else {
        resize(fallback.size());
        move(fallback.topLeft());
    }
}

void NimboGUI::buildTabs()
{
    QWidget* pages[] = {loginpage, menu, outputNumerical, inputPage, validation, infopage};
    for (int i = 0; i < 6; ++i)
        tabs->addTab(pages[i], langua.translate(tabTitleKeys[i]));
    for (int i = 1; i < 6; ++i)
        tabs->setTabEnabled(i, false);
}

void NimboGUI::update_text()
{
    setWindowTitle(langua.translate("InterfaceTitle"));
    for (int i = 0; i < 6; ++i)
        tabs->setTabText(i, langua.translate(tabTitleKeys[i]));
    loginpage->update_text();
    menu->update_text();
    outputNumerical->update_text();
    inputPage->update_text();
    validation->update_text();
    infopage->update_text();
}

void NimboGUI::accept(int level, bool logged_in)
{
    for (int i = 1; i < 6; ++i)
        tabs->setTabEnabled(i, logged_in);
    if (!logged_in)
        return;
    tabs->setTabEnabled(inputTab, level == 4 || level == 5);
    tabs->setCurrentIndex(settingsTab);
}

void NimboGUI::activate_tabs(bool activate) { tabs->setTabEnabled(settingsTab, activate); }

void NimboGUI::start_check_signal(bool start)
{
    if (start)
        check_ID->startWatch();
    else
        check_ID->stopWatch();
}

void NimboGUI::checking_ID(bool sameDevice)
{
    if (sameDevice || !connectionFrame->login_OK)
        return;
    connectionFrame->logout(langua.translate("ErrWrongNimbo"));
}

void NimboGUI::rememberPasswords(const CredentialStore::Passwords& stored)
{
    stored_ = stored;
    const auto [gui, level0] = client.get_raw_passwords();
    // A level-0 login that ended meanwhile set the passwords it used: those are newer.
    if (gui.isEmpty() && level0.isEmpty())
        client.set_raw_passwords(stored.gui, stored.level0);
    // What the user typed meanwhile, or a login under way, keeps its passwords.
    QLineEdit* guiBox = connectionFrame->GUIPasswordBox->lineEdit;
    QLineEdit* levelBox = connectionFrame->levelPasswordBox->lineEdit;
    if (guiBox->isModified() || levelBox->isModified() || !guiBox->text().isEmpty() || !levelBox->text().isEmpty()
        || connectionFrame->login_OK || connectionFrame->session().attemptRunning())
        return;
    guiBox->setText(stored.gui.trimmed());
    levelBox->setText(stored.level0.trimmed());
}

void NimboGUI::saveSettings()
{
    settings->setValue(SettingsKeys::windowSize, size());
    settings->setValue(SettingsKeys::windowPosition, pos());
    settings->setValue(SettingsKeys::language, langua.current_language.load());
    settings->setValue(SettingsKeys::communicationType, langua.current_connection_type.load());
    settings->sync();
    const auto [gui, level0] = client.get_raw_passwords();
    const CredentialStore::Passwords current{gui, level0};
    // Unchanged passwords need no write; neither do none at all while the store never answered,
    // which would erase what it holds.
    if (stored_ ? current == *stored_ : current == CredentialStore::Passwords{})
        return;
    // Bounded: a locked store would otherwise hold the closing window.
    credentials_->save(current, credentialWriteBound_);
}

void NimboGUI::closeEvent(QCloseEvent* event)
{
    saveSettings();
    // A validation run ends with the device's output switched off and the logging given back.
    validation->stop_for_close();
    // Ends the login while the link is still open, so no password stays in the device.
    connectionFrame->logout();
    // The polling ends with the window: nothing may touch the bus once the close has begun.
    outputNumerical->stop_threads();
    inputPage->stop_threads();
    event->accept();
}
