#pragma once
#include "LinkArguments.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// Command line of "nimbo-cli poll". Passwords are never taken here.
struct PollOptions {
    LinkArguments link;    // --tcp or --rtu, and --unit, read as the tool itself reads them
    long long count = -1;  // -1: until interrupted
    bool validation = false;

    // No value, and a reason, for arguments that do not form a poll command.
    static std::optional<PollOptions> parse(const QStringList& arguments, QString* error);
    static std::string usage();
};
