#include "DateTimeEdit.h"

#include "Language.h"
#include "Logos.h"
#include "RenderedImage.h"

#include <QDateTimeEdit>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The maker's icon in every edition: the window belongs to the device, not to the distributor.
constexpr int makerEdition = 0;
}  // namespace

DateTimeEdit::DateTimeEdit(const QDateTime& now, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("dateTimeWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    const Language& language = Language::instance();
    setWindowTitle(language.translate("TimeDateTitle"));
    const QPixmap icon = RenderedImage::pixmap(Logos(makerEdition).icon_picture);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    resize(500, 90);

    dateTimeEdit = new QDateTimeEdit(now, this);
    dateTimeEdit->setObjectName("dateTimeEdit");
    dateTimeEdit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    dateTimeEdit->setCalendarPopup(true);
    dateTimeEdit->setAccessibleName(windowTitle());
    okButton = new QPushButton(language.translate("OK"), this);
    okButton->setObjectName("okButton");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dateTimeEdit);
    layout->addWidget(okButton);

    connect(okButton, &QPushButton::clicked, this, [this] {
        emit confirmed(dateTimeEdit->dateTime());
        close();
    });
    show();
}
