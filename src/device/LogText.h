#pragma once
#include "SnapshotMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The text of the log files, without any file: field texts, joined column lists and header lines.
// Pure functions, so every rule is tested without a disk.
class LogText {
public:
    static const QStringList outputParamsLog;      // 11 parameters of every data line
    static const QStringList log_outputValuesVal;  // 7 values of a validation data line

    // One field: shortest round-trip real ("37.5", "-1.0", "1e-05"), plain integer, or the text
    // itself. Semicolon mode writes decimal commas, except where `keepDots` (the firmware version).
    // The active separator inside a text becomes a blank, so a row keeps its column count.
    static QString field(const SnapshotValue& value, bool comma_period, bool keepDots = false);
    static QChar separator(bool comma_period) { return comma_period ? u',' : u';'; }

    // The joined value list (`values`: the normal 16, or the validation 7) or parameter list. A
    // name absent from the map is skipped: the line has one field fewer.
    static QString getValueFromDict(const SnapshotMap& map, bool comma_period, bool validation_running, bool values);
    static QString getZelRawFromDict(const SnapshotMap& map, bool comma_period);

    using Translate = std::function<QString(const QString& keyword)>;
    // "T, V, P, " of the data file, and "T, R" of the raw companion, from the language table.
    static QString headerLine(bool comma_period, bool validation_running, const Translate& translate);
    static QString rawHeaderLine(bool comma_period, const Translate& translate);

    // Whether a sample stamped `time` ("HH:MM:SS") closes an averaging period of `granularity` s.
    static bool periodEnds(int granularity, const QString& time);
};
