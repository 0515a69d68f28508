#include "InfoLabel.h"

#include "Defines.h"
#include "ImagePath.h"
#include "Language.h"
#include "Logos.h"

#include <QAbstractButton>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPixmapCache>

namespace {
constexpr int iconSize = 20;

// Every field has an info icon, dozens per window: the SVG is rendered once per process, not once
// per field (each rendering parses the file and costs about a millisecond).
QPixmap infoIcon()
{
    static const QString key = QStringLiteral("nimbo-info-icon");
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture.load(ImagePath::file(Logos::info_icon));
    if (!picture.isNull()) {
        picture = picture.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, picture);
    }
    return picture;
}
}  // namespace

InfoLabel::InfoLabel(const QString& info_text, const QString& /*info_title*/, QWidget* parent)
    : QWidget(parent), info_text(info_text)
{
    setFixedSize(iconSize, iconSize);
    icon = new QLabel(this);
    icon->setFixedSize(iconSize, iconSize);
    icon->setObjectName("icon");
    // A missing image leaves the label blank, silently.
    const QPixmap picture = infoIcon();
    if (!picture.isNull())
        icon->setPixmap(picture);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon);

    // The icon has no visible text, so screen readers and UI tests need a name that does not
    // change with the language: the help keyword is unique per field.
    setObjectName("info_label");
    setAccessibleName(info_text);
}

void InfoLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    QMessageBox box(this);
    box.setObjectName("info_box");
    box.setWindowFlags(box.windowFlags() | Qt::FramelessWindowHint);
    box.setFont(QFont(Defines::font));
    box.setStyleSheet("QLabel{font-size: 8pt;}");
    box.setIcon(QMessageBox::Information);
    box.setText(Language::instance().translate(info_text));
    box.setStandardButtons(QMessageBox::Close);
    box.button(QMessageBox::Close)->setText(Language::instance().translate("Close"));
    box.exec();
}
