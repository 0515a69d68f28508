#pragma once
// The whole tool against the simulator: every wait of a session shortened, and a login typed into
// the connection panel as a technician types it.
#include "ConnectionFrame.h"
#include "LineLabel.h"
#include "NimboGUI.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <chrono>

namespace testsupport {

// The simulator's interface password unless a test gives it another.
inline const QString liveInterfacePassword = QStringLiteral("123456");

// Every wait shortened; the polls run five times a second, so the device's verdict is in well
// within the password wait.
inline SessionDurations liveSessionDurations()
{
    SessionDurations durations;
    durations.polling.period = std::chrono::milliseconds(200);
    durations.login.connectWait = std::chrono::milliseconds(100);
    durations.login.passwordWait = std::chrono::milliseconds(1000);
    durations.identityStartDelay = std::chrono::milliseconds(200);
    // Twice per snapshot, as in the tool: a flag down for one snapshot is seen.
    durations.identityCheckPeriod = std::chrono::milliseconds(100);
    return durations;
}

// Types a TCP login to 127.0.0.1:`port` into the window's panel and presses the login button.
inline void loginThroughPanel(NimboGUI& window, int port, const QString& levelPassword)
{
    ConnectionFrame& frame = *window.connectionFrame;
    frame.ipAddressTextBox->lineEdit->setText(QStringLiteral("127.0.0.1"));
    frame.tcpPortTextBox->lineEdit->setText(QString::number(port));
    frame.GUIPasswordBox->lineEdit->setText(liveInterfacePassword);
    frame.levelPasswordBox->lineEdit->setText(levelPassword);
    frame.loginButton->click();
}

}  // namespace testsupport
