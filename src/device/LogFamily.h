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
    // The data file a logging run starts on, looked up afresh on disk: the chosen file when it is
    // missing; otherwise the highest member of the chosen name's own numbers (stem_N), or a new
    // file after it when that member is full or archived. `limit` is lowered only by tests and
    // the soak build, so a roll-over comes within minutes.
    static Target choose(const QString& chosenPath, qint64 limit = sizeLimit);
    // Where a run goes on once its file is full: the number above every member on disk (.csv or
    // .zip), so a new file never lands in an older run's file.
    static QString rollOver(const QString& chosenPath);
    // Beside the data file: its ".csv" ending becomes ".ZelRaw.csv".
    static QString companion(const QString& dataPath);
};
