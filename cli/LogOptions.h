#pragma once
#include "PollOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

// Command line of "nimbo-cli log": the connection options of poll, plus where and how to log.
struct LogOptions {
    PollOptions connection;  // connection, unit, count and validation, parsed as for poll
    QString file;
    int period = 1;          // averaging period in seconds
    bool semicolon = false;  // semicolon separators and decimal commas

    // The periods the tool's logging panel offers; the writer closes no period of any other length.
    static bool periodAllowed(int seconds);
    // No value, and a reason, for arguments that do not form a log command.
    static std::optional<LogOptions> parse(const QStringList& arguments, QString* error);
    static const char* usage();
};
