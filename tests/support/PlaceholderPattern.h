#pragma once
// A pattern that matches a language-table text with its placeholders filled: "%d" captures a whole
// number, "%s" any text, each in order. Everything else must stand as the table has it.
#include <QRegularExpression>
#include <QString>

namespace testsupport {

inline QRegularExpression placeholderPattern(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[ds]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        pattern += QRegularExpression::escape(text.mid(from, found.capturedStart() - from));
        pattern += found.captured() == QLatin1String("%d") ? QStringLiteral("(-?\\d+)") : QStringLiteral("(.*)");
        from = found.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(from)) + QStringLiteral("$");
    return QRegularExpression(pattern);
}

}  // namespace testsupport
