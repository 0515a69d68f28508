/*
 * Turns the arguments of the log command into a LogOptions, or into no value and a reason. One
 * pass keeps the file, period and separator choices and collects everything else into a second
 * list headed by "poll", which PollOptions::parse then judges. The first failure ends the parse,
 * so a caller gets one reason at a time.
 */
#include "LogOptions.h"

#include <algorithm>
#include <array>

const char* LogOptions::usage()
{
    return "usage: nimbo-cli log (--tcp HOST[:PORT] | --rtu DEVICE) [--unit N] --file PATH [--period SECONDS]\n"
           "                     [--semicolon] [--validation] [--count N]\n"
           "  Polls the sensor once a second and appends the rows to a CSV log file, as the tool does.\n"
           "  --file PATH        the log file; full files continue in PATH_1.csv, PATH_2.csv, ...\n"
           "  --period SECONDS   averaging period: 1, 60, 120, 180, 300, 600, 900, 1800 or 3600 (default 1)\n"
           "  --semicolon        semicolon separators and decimal commas instead of commas\n"
           "  --validation       log the validation value set\n"
           "  --count N          stop after N polls (default: until interrupted)\n"
           "  --tcp, --rtu and --unit as for poll. Progress and failures go to standard error.\n";
}

bool LogOptions::periodAllowed(int seconds)
{
    // The match is exact: 60 passes, while 90, 0 and negative numbers do not.
    static constexpr std::array<int, 9> periods{1, 60, 120, 180, 300, 600, 900, 1800, 3600};
    return std::find(periods.begin(), periods.end(), seconds) != periods.end();
}

std::optional<LogOptions> LogOptions::parse(const QStringList& arguments, QString* error)
{
    // A null error is allowed: the reason is dropped and the parse still fails.
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != "log")
        return fail("give a command: poll, log or publish");
    LogOptions options;
    bool haveFile = false;
    bool havePeriod = false;
    // The options of poll are passed on to its parser, each with its value, so that a value that
    // looks like an option of log ("--tcp --file") is still read as the value it is.
    QStringList pollArguments{"poll"};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--semicolon") {
            options.semicolon = true;
        } else if (argument == "--file" || argument == "--period") {
            if (!hasValue)
                return fail(argument + " needs a value");
            // Taken whatever it looks like: "--file --semicolon" makes "--semicolon" the path and
            // leaves the separators unchanged.
            const QString value = arguments[++i];
            if (argument == "--file") {
                if (haveFile || value.isEmpty())
                    return fail("bad value for --file: " + value);
                options.file = value;
                haveFile = true;
            } else {
                bool ok = false;
                options.period = value.toInt(&ok);
                // The period starts at a valid 1, so only havePeriod can tell a repeat: in
                // "--period 60 --period 300" the second is refused.
                if (havePeriod || !ok || !periodAllowed(options.period))
                    return fail("bad value for --period: " + value);
                havePeriod = true;
            }
        } else {
            pollArguments.append(argument);
            // Without the exception, "--validation --file a.csv" would lose --file to poll's list.
            // An option that comes last is passed on alone.
            if (argument != "--validation" && hasValue)
                pollArguments.append(arguments[++i]);
        }
    }
    const std::optional<PollOptions> connection = PollOptions::parse(pollArguments, error);
    if (!connection)
        return std::nullopt;
    // Tested after the connection, whose errors are therefore reported first.
    if (!haveFile)
        return fail("--file is required");
    options.connection = *connection;
    return options;
}
