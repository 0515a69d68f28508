#pragma once
#include <QString>
#include <cstdint>

// The numbered files of one chosen log file: the chosen file itself (number 0, or the number its
// own name carries, as for Korvax_2.csv), stem_N.csv and stem_N.zip archives, which are never
// written to. Numbers and extensions are read from file names only, never from the folder.
class LogFamily {
public:
    static constexpr qint64 sizeLimit = 10'000'000;  // bytes; past this a new file is started

    struct Target {
        QString path;
        qint64 size = 0;    // 0 when the file is missing
        bool fresh = true;  // missing or empty: it gets the header first
    };
    // The data file the next line goes to, looked up afresh on disk; `limit` is lowered only by
    // tests and the soak build, so a roll-over comes within minutes.
    static Target choose(const QString& chosenPath, qint64 limit = sizeLimit);
    // Beside the data file: its ".csv" ending becomes ".ZelRaw.csv".
    static QString companion(const QString& dataPath);
};
