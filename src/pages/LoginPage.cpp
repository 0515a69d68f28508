#include "LoginPage.h"

#include "ConnectionFrame.h"
#include "ImagePath.h"
#include "Language.h"
#include "Logos.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {
QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(ImagePath::file(image)));  // a missing image leaves it empty
    return label;
}
}

LoginPage::LoginPage(Client& client, ConnectionFrame& connectionFrame, QWidget* parent)
    : QWidget(parent), client_(client), connectionFrame_(connectionFrame)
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
    logoLabel_ = imageLabel(logos.long_company_logo, this);
    deviceLabel_ = imageLabel(logos.device_picture, this);
    infoLabel = new QLabel(this);
    infoLabel->setObjectName("loginInfoLabel");
    infoLabel->setWordWrap(true);
}

void LoginPage::appearance()
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(blankLabel_, 0, 0, Qt::AlignLeft);
    layout->addWidget(logoLabel_, 0, 1, Qt::AlignCenter);
    layout->addWidget(deviceLabel_, 0, 2, Qt::AlignRight);
    layout->addWidget(&connectionFrame_, 1, 1);
    layout->addWidget(infoLabel, 2, 0, 1, 3, Qt::AlignCenter);
    layout->setRowStretch(3, 1);
}

void LoginPage::update_text()
{
    if (!connectionFrame_.login_OK)
        infoLabel->setText(Language::instance().translate("InfoNotLogin"));
}

void LoginPage::updateLoginInfo(const QString& text)
{
    infoLabel->setText(text);
}
