#include "LoginPage.h"

#include "ConnectionFrame.h"
#include "Defines.h"
#include "Language.h"
#include "Logos.h"
#include "RenderedImage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {
QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(RenderedImage::pixmap(image));  // a missing image leaves it empty
    return label;
}

QFont textFont()
{
    QFont font(Defines::font);
    font.setPointSize(10);
    return font;
}
}  // namespace

LoginPage::LoginPage(Client& client_, ConnectionFrame& connectionFrame_, QWidget* parent)
    : QWidget(parent), client(client_), connectionFrame(connectionFrame_)
{
    setObjectName("loginPage");
    geometry();
    appearance();
    update_text();
}

void LoginPage::geometry()
{
    const Logos& logos = Logos::instance();
    blankLabel_ = imageLabel(logos.blank_image, this);
    logoLabel = imageLabel(logos.long_company_logo, this);
    logoLabel->setObjectName("logoLabel");
    deviceLabel_ = imageLabel(logos.device_picture, this);
    loginInfoLabel = new QLabel(this);
    loginInfoLabel->setObjectName("loginInfoLabel");
    contact_label = new QLabel(this);
    contact_label->setObjectName("contact_label");
    contact_label->setFont(textFont());
    contact_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copyrightLabel = new QLabel(this);
    copyrightLabel->setObjectName("copyrightLabel");
    copyrightLabel->setFont(textFont());
    copyrightLabel->setWordWrap(true);
}

void LoginPage::appearance()
{
    auto* header = new QHBoxLayout;
    header->addWidget(blankLabel_);
    header->addStretch();
    header->addWidget(logoLabel);
    header->addStretch();
    header->addWidget(deviceLabel_, 0, Qt::AlignRight);

    auto* panelRow = new QHBoxLayout;
    panelRow->addStretch();
    panelRow->addWidget(&connectionFrame);
    panelRow->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0);
    grid->addItem(new QSpacerItem(20, 20), 1, 0);
    grid->addLayout(panelRow, 2, 0);
    grid->addWidget(loginInfoLabel, 3, 0, Qt::AlignHCenter);
    grid->setRowStretch(4, 1);
    grid->addWidget(contact_label, 5, 0);
    grid->addWidget(copyrightLabel, 6, 0);
    grid->addItem(new QSpacerItem(40, 100), 7, 0);
}

void LoginPage::update_text()
{
    // The language can only change while nobody is logged in.
    const Language& language = Language::instance();
    loginInfoLabel->setText(language.translate("InfoNotLogin"));
    connectionFrame.update_text();
    contact_label->setText(language.translate(Language::contact_distributor[size_t(language.current_distributor)]));
    copyrightLabel->setText(language.translate("CopyrightText"));
}

void LoginPage::updateLoginInfo(const QString& text)
{
    // Why a session ended shows in the panel's message line just above; said twice on one page
    // it would read as two events.
    loginInfoLabel->setText(connectionFrame.login_OK ? text : Language::instance().translate("InfoNotLogin"));
}

void LoginPage::set_windows_instances(QWidget* menu, QWidget* outputNumerical, QWidget* validation, QWidget* infopage)
{
    menu_ = menu;
    outputNumerical_ = outputNumerical;
    validation_ = validation;
    infopage_ = infopage;
}
