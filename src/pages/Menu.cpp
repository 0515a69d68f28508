#include "Menu.h"

#include "AnalogCalib.h"
#include "Boosting.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "Logging.h"
#include "Logos.h"
#include "RenderedImage.h"
#include "SetupFrame.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

Menu::Menu(Client& client, ConnectionFrame& connectionFrame, LiveSession& session, QWidget* parent)
    : QWidget(parent), client_(client)
{
    setObjectName("settingsPage");
    loginInfoLabel = new QLabel(Language::instance().translate("InfoNotLogin"), this);
    loginInfoLabel->setObjectName("loginInfoLabel");
    const Logos& logos = Logos::instance();
    auto* logoLabel = new QLabel(this);
    logoLabel->setPixmap(RenderedImage::headerPixmap(logos.short_company_logo));
    auto* devicePictureLabel = new QLabel(this);
    devicePictureLabel->setPixmap(RenderedImage::headerPixmap(logos.device_picture));
    logging = new Logging(client, this);
    boostButton = new Boosting(client, session, this);
    boostButton->setFont(QFont(Defines::font));
    setupFrame = new SetupFrame(client, connectionFrame, this);

    auto* header = new QHBoxLayout;
    header->addWidget(logoLabel);
    header->addStretch();
    header->addWidget(loginInfoLabel);
    header->addStretch();
    header->addWidget(devicePictureLabel);
    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0);
    grid->addWidget(setupFrame, 2, 0, 1, 2);
    grid->addWidget(logging, 3, 0, 1, 2);
    grid->addWidget(boostButton, 4, 0, 1, 2);
    // The panels stay together at the top; the status box lies below the tabs, in the window.
    grid->setRowStretch(5, 1);

    connect(&connectionFrame, &ConnectionFrame::loginInfoSignal, this, &Menu::updateLoginInfo);
    connect(&connectionFrame, &ConnectionFrame::loginInfoSignalTabs, this, &Menu::activate);
}

void Menu::set_windows_instances(QWidget* outputNumerical, QWidget* loginpage, QWidget* validation, QWidget* infopage)
{
    outputNumerical_ = outputNumerical;
    loginpage_ = loginpage;
    validation_ = validation;
    infopage_ = infopage;
}

void Menu::update_text()
{
    setupFrame->update_text();
    logging->update_text();
    boostButton->update_text();
}

void Menu::updateLoginInfo(const QString& text)
{
    loginInfoLabel->setText(text);
    logging->startLoggingButton->setText(Language::instance().translate("StartLogging"));
    logging->loggingFormatDropDownLabel->setEnabled(true);
    logging->loggingGranularityDropDownLabel->setEnabled(true);
}

void Menu::activate(int level, bool /*logged_in*/)
{
    // Full access first, then take away what the level does not allow: a lower level after a
    // higher one ends up exactly where a first login at that level would.
    setupFrame->allowLevel(level);
    boostButton->setEnabled(level != 0);
    boostButton->boostButton->setStyleSheet(level == 0 ? ButtonStyles::grey() : ButtonStyles::action());
}

void Menu::closeEvent(QCloseEvent* event)
{
    client_.disconnect();
    // A page already closing ignores the request, so the pages closing each other ends.
    for (const QPointer<QWidget>& page : {outputNumerical_, loginpage_, validation_, infopage_}) {
        if (page)
            page->close();
    }
    event->accept();
}
