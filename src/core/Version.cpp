#include "Version.h"

#include "VersionInfo.h"

QString Version::number() { return QStringLiteral(NIMBO_VERSION_NUMBER); }

QString Version::revision() { return QStringLiteral(NIMBO_VERSION_REVISION); }

QString Version::text(const QString& program)
{
    const QString line = program + ' ' + number();
    return revision().isEmpty() ? line : line + " (" + revision() + ')';
}
