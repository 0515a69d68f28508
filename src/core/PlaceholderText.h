#pragma once
#include <QString>
#include <QStringList>

// The language table's texts carry printf-style placeholders ("%s", "%d", "%.1f"); the callers
// fill them in order with values they have already turned into text.
class PlaceholderText {
public:
    // Each placeholder takes the next value; placeholders without a value stay as they are and
    // "%%" becomes "%".
    static QString fill(const QString& text, const QStringList& values);
};
