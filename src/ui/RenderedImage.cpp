/*
 * Looks for a ready PNG of the source image in the cache folder, renders the source only when none
 * loads, and then tries to store the result. The cache holds the full size; headerPixmap scales at
 * each call.
 */
#include "RenderedImage.h"

#include "ImagePath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QPixmap RenderedImage::headerPixmap(const QString& imageName)
{
    const QPixmap full = pixmap(imageName);
    // A 200x128 image becomes 100x64; one 50 high is returned as it is.
    if (full.isNull() || full.height() <= headerHeight)
        return full;
    return full.scaledToHeight(headerHeight, Qt::SmoothTransformation);
}

QPixmap RenderedImage::pixmap(const QString& imageName)
{
    const QFileInfo source(ImagePath::file(imageName));
    if (!source.isFile())
        return {};
    // The line breaks keep the parts apart: without them path "a1" with size 23 and path "a12"
    // with size 3 would run together.
    const QByteArray identity = source.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(source.size()) + '\n'
                                + QByteArray::number(source.lastModified().toMSecsSinceEpoch());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
    const QString cached = folder + '/'
                           + QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex())
                           + ".png";
    QPixmap pixmap;
    if (pixmap.load(cached, "PNG"))
        return pixmap;
    pixmap.load(source.absoluteFilePath());
    if (pixmap.isNull() || !QDir().mkpath(folder))
        return pixmap;
    // Written aside and renamed, so another instance never reads half a file.
    QSaveFile file(cached);
    // Without commit, QSaveFile discards its temporary file, so a failed save leaves no partial
    // PNG.
    if (file.open(QIODevice::WriteOnly) && pixmap.save(&file, "PNG"))
        file.commit();
    return pixmap;
}
