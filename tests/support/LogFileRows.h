#pragma once
// Reading the log writer's files back: their lines, the fields of a row and the time stamps of the
// data rows, for checking that no row was lost, garbled or written twice.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

// A log file as it lies on disk.
struct LogFileText {
    bool readable = false;
    bool byteOrderMark = false;    // begins with the UTF-8 mark the writer puts first
    bool endsWithLineEnd = false;  // the last line is complete (CR LF)
    bool onlyCrLf = true;          // no line ends in a bare LF
    QStringList lines;             // without the mark and the line ends
};

inline LogFileText readLogFile(const QString& path)
{
    LogFileText log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    log.readable = true;
    QByteArray bytes = file.readAll();
    log.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    if (log.byteOrderMark)
        bytes.remove(0, 3);
    log.endsWithLineEnd = bytes.isEmpty() || bytes.endsWith("\r\n");
    log.onlyCrLf = bytes.count('\n') == bytes.count("\r\n");
    log.lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!log.lines.isEmpty() && log.lines.last().isEmpty())
        log.lines.removeLast();
    return log;
}

// The lines of a log file without its byte order mark and line ends; empty when unreadable.
inline QStringList logLines(const QString& path) { return readLogFile(path).lines; }

// The stamp of every data row of the file at `path` (date and time as the log writer prints
// them, either separator); header lines are skipped. Empty when the file cannot be read.
inline QList<QDateTime> logRowStamps(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}:\\d{2}:\\d{2})[,;](\\d{2}:\\d{2}:\\d{2})[,;]"));
    QList<QDateTime> stamps;
    for (const QString& line : logLines(path)) {
        const QRegularExpressionMatch match = stamp.match(line);
        if (match.hasMatch())
            stamps.append(QDateTime::fromString(match.captured(1) + u' ' + match.captured(2),
                                                QStringLiteral("yyyy:MM:dd HH:mm:ss")));
    }
    return stamps;
}

// The stamp of one row (its first two fields), invalid when they are not a stamp.
inline QDateTime rowStamp(const QString& line, QChar separator)
{
    const QStringList fields = line.split(separator);
    return QDateTime::fromString(fields.value(0) + u' ' + fields.value(1), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

// The data rows of the file at `path` as written (time stamp first, either separator), without
// the line ends; header lines are skipped. Empty when the file cannot be read.
inline QStringList logDataLines(const QString& path)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}:\\d{2}:\\d{2}[,;]"));
    QStringList rows;
    for (const QString& line : logLines(path))
        if (stamp.match(line).hasMatch())
            rows.append(line);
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
