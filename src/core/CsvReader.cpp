#include "CsvReader.h"

#include <QFile>

std::vector<QStringList> CsvReader::parse(const QString& text, QChar separator)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false;  // a quote only opens a field at its start
    bool afterComma = false;    // blanks right after a separator are dropped

    auto endField = [&] {
        row.append(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        const bool empty = row.size() == 1 && row.first().isEmpty();
        if (!empty && !row.first().startsWith('#'))
            rows.push_back(row);
        row.clear();
        afterComma = false;
    };

    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (afterComma && c == ' ')
            continue;
        afterComma = false;
        if (c == '"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
            afterComma = true;
        } else if (c == '\r') {
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
            endRow();
        } else if (c == '\n') {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || fieldStarted)
        endRow();
    return rows;
}

bool CsvReader::readFile(const QString& path, std::vector<QStringList>& rows, QString* error, QChar separator)
{
    rows.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    rows = parse(text, separator);
    return true;
}
