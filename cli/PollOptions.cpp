#include "PollOptions.h"

const char* PollOptions::usage()
{
    return "usage: nimbo-cli poll (--tcp HOST[:PORT] | --rtu DEVICE) [--unit N] [--count N] [--validation]\n"
           "  Polls the sensor once a second and prints one JSON line per poll.\n"
           "  --tcp HOST[:PORT]  Modbus TCP (port 502 by default; [IPv6]:PORT)\n"
           "  --rtu DEVICE       Modbus RTU at 19200 baud on a serial device\n"
           "  --unit N           Modbus unit address 0-255 (default 18)\n"
           "  --count N          stop after N polls (default: until interrupted)\n"
           "  --validation       decode the validation value set\n";
}

namespace {

bool splitHostPort(const QString& text, QString& host, QString& port)
{
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            port = rest.mid(1);
        }
    } else if (text.count(':') == 1) {
        host = text.section(':', 0, 0);
        port = text.section(':', 1);
    } else {
        host = text;
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    return !host.isEmpty() && ok && number > 0 && number < 65536;
}

}  // namespace

std::optional<PollOptions> PollOptions::parse(const QStringList& arguments, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != "poll")
        return fail("give a command: poll or log");
    PollOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--validation") {
            options.validation = true;
            continue;
        }
        if (argument != "--tcp" && argument != "--rtu" && argument != "--unit" && argument != "--count")
            return fail("unknown argument " + argument);
        if (!hasValue)
            return fail(argument + " needs a value");
        const QString value = arguments[++i];
        bool ok = true;
        if (argument == "--tcp") {
            ok = options.tcpHost.isEmpty() && splitHostPort(value, options.tcpHost, options.tcpPort);
        } else if (argument == "--rtu") {
            ok = options.rtuDevice.isEmpty() && !value.isEmpty();
            options.rtuDevice = value;
        } else if (argument == "--unit") {
            options.unit = value.toInt(&ok);
            ok = ok && options.unit >= 0 && options.unit <= 255;
        } else {
            options.count = value.toLongLong(&ok);
            ok = ok && options.count > 0;
        }
        if (!ok)
            return fail("bad value for " + argument + ": " + value);
    }
    if (options.useTcp() == !options.rtuDevice.isEmpty())
        return fail("give exactly one of --tcp and --rtu");
    return options;
}
