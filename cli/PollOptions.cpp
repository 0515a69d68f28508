#include "PollOptions.h"

std::string PollOptions::usage()
{
    return "usage: nimbo-cli poll (--tcp HOST[:PORT] | --rtu DEVICE) [--unit N] [--count N] [--validation]\n"
           "  Polls the sensor once a second and prints one JSON line per poll.\n"
           + LinkArguments::help().toStdString()
           + "  --count N          stop after N polls (default: until interrupted)\n"
             "  --validation       decode the validation value set\n";
}

std::optional<PollOptions> PollOptions::parse(const QStringList& arguments, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != "poll")
        return fail("give a command: poll, log or publish");
    PollOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--validation") {
            options.validation = true;
            continue;
        }
        if (argument != "--count" && !LinkArguments::isOption(argument))
            return fail("unknown argument " + argument);
        if (!hasValue)
            return fail(argument + " needs a value");
        const QString value = arguments[++i];
        if (argument != "--count") {
            QString reason;
            if (!options.link.take(argument, value, &reason))
                return fail(reason);
            continue;
        }
        bool ok = false;
        options.count = value.toLongLong(&ok);
        if (!ok || options.count <= 0)
            return fail("bad value for " + argument + ": " + value);
    }
    if (options.link.type() == LinkArguments::Type::None)
        return fail("give one of --tcp and --rtu");
    return options;
}
