#include "ImagePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {
std::mutex pathMutex;
QString overridePath;

QString programDirectory()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (start-up error paths): the executable's own link.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}
}  // namespace

QString ImagePath::path()
{
    {
        std::lock_guard<std::mutex> guard(pathMutex);
        if (!overridePath.isEmpty())
            return overridePath;
    }
    return QDir(programDirectory()).filePath("Images") + '/';
}

void ImagePath::setPath(const QString& folder)
{
    std::lock_guard<std::mutex> guard(pathMutex);
    overridePath = folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}
