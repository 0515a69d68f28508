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
#include <QVBoxLayout>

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
    // The panel starts at the top, between the company's logo and the device: on a laptop's screen
    // the whole login form and its message line are in sight without scrolling.
    blankLabel_->hide();
    auto* company = new QVBoxLayout;
    company->addWidget(logoLabel, 0, Qt::AlignHCenter);
    company->addWidget(loginInfoLabel, 0, Qt::AlignHCenter);
    company->addStretch();
    auto* device = new QVBoxLayout;
    device->addWidget(deviceLabel_, 0, Qt::AlignRight);
    device->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(company, 1);
    top->addWidget(&connectionFrame, 0, Qt::AlignTop);
    top->addLayout(device, 1);

    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0);
    grid->setRowStretch(1, 1);
    grid->addWidget(contact_label, 2, 0);
    grid->addWidget(copyrightLabel, 3, 0);
    grid->addItem(new QSpacerItem(40, 20), 4, 0);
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
