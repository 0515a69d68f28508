#pragma once
// The time stamps of a data log's rows, for checking that none was lost or written twice.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

// The stamp of every data row of the file at `path` (date and time as the log writer prints
// them, either separator); header lines are skipped. Empty when the file cannot be read.
inline QList<QDateTime> logRowStamps(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}:\\d{2}:\\d{2})[,;](\\d{2}:\\d{2}:\\d{2})[,;]"));
    QList<QDateTime> stamps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stamps;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(line));
        if (match.hasMatch())
            stamps.append(QDateTime::fromString(match.captured(1) + u' ' + match.captured(2),
                                                QStringLiteral("yyyy:MM:dd HH:mm:ss")));
    }
    return stamps;
}

// The data rows of the file at `path` as written (time stamp first, either separator), without
// the line ends; header lines are skipped. Empty when the file cannot be read.
inline QStringList logDataLines(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}:\\d{2}:\\d{2}[,;]"));
    QStringList rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (stamp.match(text).hasMatch())
            rows.append(text);
    }
    return rows;
}

// Empty when each stamp is one second after the one before it; otherwise where it is not.
inline QString stampGap(const QList<QDateTime>& stamps)
{
    for (qsizetype i = 1; i < stamps.size(); ++i)
        if (stamps[i - 1].secsTo(stamps[i]) != 1)
            return QStringLiteral("row %1 at %2 follows %3")
                .arg(i)
                .arg(stamps[i].toString(Qt::ISODate), stamps[i - 1].toString(Qt::ISODate));
    return {};
}

}  // namespace testsupport
