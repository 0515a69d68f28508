#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Reader for the resource tables (Languages.csv with commas, AnalogMinMax.csv with semicolons). Qt
// has no CSV reader and the format is small: quoted fields may hold separators, line breaks and
// doubled quotes; blanks right after a separator are dropped; empty rows and rows whose first field
// starts with '#' are skipped.
class CsvReader {
public:
    static std::vector<QStringList> parse(const QString& text, QChar separator = ',');
    // Reads a UTF-8 file. Returns false (and leaves rows empty) when it cannot be opened.
    static bool readFile(const QString& path, std::vector<QStringList>& rows, QString* error = nullptr,
                         QChar separator = ',');
};
