#include "PlaceholderText.h"

#include <QRegularExpression>

QString PlaceholderText::fill(const QString& text, const QStringList& values)
{
    static const QRegularExpression placeholder(QStringLiteral("%%|%[-+ 0#]*\\d*(?:\\.\\d+)?[sdifgeu]"));
    QString filled;
    qsizetype last = 0;
    qsizetype next = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filled += text.mid(last, match.capturedStart() - last);
        if (match.captured() == QLatin1String("%%"))
            filled += QLatin1Char('%');
        else if (next < values.size())
            filled += values[next++];
        else
            filled += match.captured();
        last = match.capturedEnd();
    }
    filled += text.mid(last);
    return filled;
}
