#include "InfoPage.h"

#include "Client.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "GroupStyles.h"
#include "InfoFrame.h"
#include "Language.h"
#include "Logos.h"
#include "RenderedImage.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* imageLabel(const QString& image, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(RenderedImage::headerPixmap(image));  // a missing image leaves it empty
    return label;
}

}  // namespace

InfoPage::InfoPage(Client& client_, ConnectionFrame& connectionFrame_, QWidget* parent)
    : QWidget(parent), client(client_), connectionFrame(connectionFrame_), langua(Language::instance()),
      logos(Logos::instance())
{
    setObjectName("informationPage");
    geometry();
    control();
    appearance();
    update_text();
}

QString InfoPage::figureName(int language) { return Language::info_figures[size_t(std::clamp(language, 1, 3) - 1)]; }

void InfoPage::geometry()
{
    companyLogoLabel = imageLabel(logos.short_company_logo, this);
    companyLogoLabel->setObjectName("companyLogoLabel");
    loginInfoLabel = new QLabel(this);
    loginInfoLabel->setObjectName("loginInfoLabel");
    loginInfoLabel->setAlignment(Qt::AlignCenter);
    deviceLabel = imageLabel(logos.device_picture, this);
    deviceLabel->setObjectName("deviceLabel");
    propertiesGroup = new QGroupBox(this);
    propertiesGroup->setObjectName("propertiesGroup");
    standardsGroup = new QGroupBox(this);
    standardsGroup->setObjectName("standardsGroup");
    descLabels1 = new InfoFrame(0, propertiesGroup);
    descLabels2 = new InfoFrame(1, standardsGroup);
    figureLabel = new QLabel(this);
    figureLabel->setObjectName("figureLabel");
    figureLabel->setAlignment(Qt::AlignCenter);
}

void InfoPage::control()
{
    connect(&connectionFrame, &ConnectionFrame::loginInfoSignal, this, &InfoPage::updateLoginInfo);
}

void InfoPage::appearance()
{
    auto* header = new QHBoxLayout;
    header->addWidget(companyLogoLabel);
    header->addStretch();
    header->addWidget(loginInfoLabel);
    header->addStretch();
    header->addWidget(deviceLabel, 0, Qt::AlignRight);

    const QFont font(Defines::font);
    for (QGroupBox* group : {propertiesGroup, standardsGroup}) {
        group->setFont(font);
        group->setStyleSheet(GroupStyles::titled());
    }
    (new QVBoxLayout(propertiesGroup))->addWidget(descLabels1);
    (new QVBoxLayout(standardsGroup))->addWidget(descLabels2);

    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0, 1, 2);
    grid->addWidget(propertiesGroup, 1, 0);
    grid->addWidget(standardsGroup, 1, 1);
    grid->addWidget(figureLabel, 2, 0, 1, 2);
    grid->addWidget(new QLabel(this), 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

void InfoPage::update_text()
{
    propertiesGroup->setTitle(langua.translate("PROPERTIESINFORMATION"));
    standardsGroup->setTitle(langua.translate("STANDARDSINFORMATION"));
    descLabels2->update_text();
    descLabels1->update_text();
    if (headerNotLoggedIn_)
        loginInfoLabel->setText(langua.translate("InfoNotLogin"));
    figureShown = figureName(langua.current_language);
    if (isVisible())
        showFigure();
}

void InfoPage::showFigure()
{
    if (figureLoaded_ == figureShown)
        return;
    figureLabel->setPixmap(RenderedImage::pixmap(figureShown));
    figureLoaded_ = figureShown;
}

void InfoPage::showEvent(QShowEvent* event)
{
    // The figure is the largest image of the tool: loaded when the tab is first looked at, not
    // at every start.
    showFigure();
    QWidget::showEvent(event);
}

void InfoPage::updateLoginInfo(const QString& text)
{
    headerNotLoggedIn_ = false;
    loginInfoLabel->setText(text);
}

void InfoPage::set_windows_instances(QWidget* loginpage, QWidget* menu, QWidget* validation, QWidget* outputNumerical)
{
    loginpage_ = loginpage;
    menu_ = menu;
    validation_ = validation;
    outputNumerical_ = outputNumerical;
}

void InfoPage::closeEvent(QCloseEvent* event)
{
    client.disconnect();
    for (const QPointer<QWidget>& page : {menu_, validation_, outputNumerical_, loginpage_})
        if (page)
            page->close();
    event->accept();
}
