#pragma once
#include "CredentialStore.h"
#include "LiveSession.h"
#include "LoginSession.h"
#include "PollingThread.h"
#include "Validation.h"

#include <QMainWindow>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <chrono>
#include <memory>
#include <optional>

class Client;
class ConnectionFrame;
class DebugWindow;
class InMain;
class InfoPage;
class InputPage;
class Language;
class LoginPage;
class Logos;
class Menu;
class OutputNumerical;
class QApplication;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextEdit;
class TextRedirecor;

// The waits of a session; tests shorten them, the tool keeps these.
struct SessionDurations {
    LoginDurations login;
    std::chrono::milliseconds identityStartDelay{10000};  // the output page sees the serial first
    std::chrono::milliseconds identityCheckPeriod{500};   // at most half the polling period
    PollingTiming polling;
    // How long closing waits for the credential store to keep the passwords: a healthy store
    // answers in milliseconds, a locked one perhaps never, and the window should be gone within 1 s.
    std::chrono::milliseconds credentialWriteBound{800};
    ValidationTiming validation;
};

// The main window: owns the client, the connection panel, the live session, the six tab pages and
// the console redirection; routes the session's logout request to the panel; restores and saves
// what the user set last time.
//
// Start-up shows the login page alone: the five pages behind tabs that stay disabled until a login
// are built right after the first paint (together they cost more than the rest of the start).
// Asking for one of them or starting a login builds them at once, so no caller ever sees a page
// missing.
class NimboGUI : public QMainWindow {
    Q_OBJECT
public:
    NimboGUI(QApplication& app, int distributor, SessionDurations durations = {});
    ~NimboGUI() override;

    static QPalette setup_color(int distributor);
    // Settings store names: the edition row before this build's edition (edition 0 wraps round).
    static QString settingsOrganisation(int distributor);
    static QString settingsApplication(int distributor);
    // Default geometry for a primary screen of the given height.
    static QRect defaultGeometry(int screenHeight);
    // The same, made to fit the given free part of a screen (the work area beside the task bar).
    static QRect defaultGeometry(const QRect& available);
    // Room left for the title bar and borders that the system draws around the window.
    static constexpr int windowFrameAllowance = 40;
    // The status box's height at the first start: six lines where the pages keep this much room
    // beside it, four on a small laptop's screen.
    static constexpr int roomForPages = 640;

    void update_text();
    void accept(int level, bool logged_in);
    void start_check_signal(bool start);
    void activate_tabs(bool activate);
    // The identity watch's report: another device ends the login.
    void checking_ID(bool sameDevice);

    // The page shown on tab `index`, inside that tab's scroll area.
    QWidget* tabPage(int index) const;
    QScrollArea* pageScrollArea(int index) const;
    void showPage(QWidget* page);
    // The console below the tabs, in sight on every tab; what the tool prints reaches it once the
    // pages exist, so asking for it builds them.
    QTextEdit* console();
    DebugWindow* statusBox() const { return debugWindow_; }
    // Holds the tabs above the status box; its handle sets the status box's height.
    QSplitter* statusSplitter() const { return statusSplitter_; }

    Menu* menu();
    OutputNumerical* outputNumerical();
    InputPage* inputPage();
    Validation* validation();
    InfoPage* infopage();
    LiveSession* liveSession();

    Language& langua;
    const Logos& logos;
    std::unique_ptr<QSettings> settings;
    QTabWidget* tabs = nullptr;

private:
    // The window's sensor. Made after the language, whose hardware model names it keeps.
    std::unique_ptr<Client> ownedClient_;

public:
    Client& client;
    ConnectionFrame* connectionFrame = nullptr;
    LoginPage* loginpage = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void readLanguageAndConnectionType();
    void restoreLink();
    void restoreGeometry();
    void restoreStatusHeight();
    void buildTabs();
    // The live session, the pages behind the disabled tabs, their sibling references and the
    // console redirection; does nothing once they exist.
    void buildPages();
    // The one way a live session ends a login.
    void logoutFor(LiveSession::LogoutReason reason);
    // Once, right after the first paint (or the first event-loop turn of a window not shown): the
    // window icon, the pages and the credential store's read.
    void afterFirstPaint();
    void saveSettings();
    // The credential store's answer: the remembered passwords go to the client and, unless the
    // user typed meanwhile, into the password boxes.
    void rememberPasswords(const CredentialStore::Passwords& stored);
    void requestStoredPasswords();

    int distributor_;
    SessionDurations durations_;
    std::unique_ptr<LiveSession> liveSession_;
    Menu* menu_ = nullptr;
    OutputNumerical* outputNumerical_ = nullptr;
    InputPage* inputPage_ = nullptr;
    Validation* validation_ = nullptr;
    InfoPage* infopage_ = nullptr;
    InMain* onMainThread_ = nullptr;
    QSplitter* statusSplitter_ = nullptr;
    QTextEdit* debugOutput_ = nullptr;
    DebugWindow* debugWindow_ = nullptr;
    std::unique_ptr<CredentialStore> credentials_;
    std::optional<CredentialStore::Passwords> stored_;  // what the store held, once it answered
    bool startFinished_ = false;                        // afterFirstPaint has run
    std::unique_ptr<TextRedirecor> redirector_;
};
