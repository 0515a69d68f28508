#include "LoginPage.h"

#include "ConnectionFrame.h"
#include "Defines.h"
#include "ImagePath.h"
#include "Language.h"
#include "Logos.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Rendering an SVG costs milliseconds at every start, so each image is rendered once and kept as
// a PNG in the user's cache folder, keyed by the image file's path, size and time: a changed image
// is rendered afresh. A cache that cannot be written only costs the rendering again.
QPixmap renderedImage(const QString& image)
{
    const QFileInfo source(ImagePath::file(image));
    if (!source.isFile())
        return {};  // a missing image leaves the label empty
    const QByteArray identity = source.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(source.size()) + '\n'
        + QByteArray::number(source.lastModified().toMSecsSinceEpoch());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
    const QString cached =
        folder + '/' + QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex()) + ".png";
    QPixmap pixmap;
    if (pixmap.load(cached, "PNG"))
        return pixmap;
    pixmap.load(source.absoluteFilePath());
    if (pixmap.isNull() || !QDir().mkpath(folder))
        return pixmap;
    // Written aside and renamed, so another instance never reads half a file.
    QSaveFile file(cached);
    if (file.open(QIODevice::WriteOnly) && pixmap.save(&file, "PNG"))
        file.commit();
    return pixmap;
}

QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(renderedImage(image));
    return label;
}

QFont textFont()
{
    QFont font(Defines::font);
    font.setPointSize(10);
    return font;
}
}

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
    contact_label->setText(
        language.translate(Language::contact_distributor[size_t(language.current_distributor)]));
    copyrightLabel->setText(language.translate("CopyrightText"));
}

void LoginPage::updateLoginInfo(const QString& text)
{
    loginInfoLabel->setText(text);
}

void LoginPage::set_windows_instances(QWidget* menu, QWidget* outputNumerical, QWidget* validation,
                                      QWidget* infopage)
{
    menu_ = menu;
    outputNumerical_ = outputNumerical;
    validation_ = validation;
    infopage_ = infopage;
}
