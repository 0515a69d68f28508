#include "LinkArguments.h"

namespace {

// Digits only: no sign, blank or base prefix slips through as it would with QString::toInt.
int wholeNumber(const QString& text, int low, int high)
{
    if (text.isEmpty() || text.size() > 9)
        return -1;
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return -1;
    const int value = text.toInt();
    return value >= low && value <= high ? value : -1;
}

bool hostUsable(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host)
        if (c.isSpace() || c == '[' || c == ']' || c == '/')
            return false;
    return true;
}

}  // namespace

QString LinkArguments::where() const
{
    if (type_ == Type::Rtu)
        return device_;
    return (host_.contains(':') ? '[' + host_ + ']' : host_) + ':' + tcpPort_;
}

bool LinkArguments::isOption(const QString& option)
{
    return option == "--tcp" || option == "--rtu" || option == "--unit";
}

bool LinkArguments::splitHostPort(const QString& text, QString& host, QString& port)
{
    QString hostPart = text;
    QString portPart = defaultTcpPort;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return false;
        hostPart = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            portPart = rest.mid(1);
        }
    } else if (text.count(':') == 1) {
        hostPart = text.section(':', 0, 0);
        portPart = text.section(':', 1);
    }
    // More than one colon without brackets: an IPv6 address alone, on the default port.
    if (!hostUsable(hostPart) || wholeNumber(portPart, 1, 65535) < 0)
        return false;
    host = hostPart;
    port = QString::number(wholeNumber(portPart, 1, 65535));
    return true;
}

int LinkArguments::parseUnit(const QString& text) { return wholeNumber(text, 0, 255); }

bool LinkArguments::take(const QString& option, const QString& value, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const bool link = option == "--tcp" || option == "--rtu";
    if (link && type_ != Type::None)
        return fail("give only one of --tcp and --rtu, once");
    if (option == "--unit" && unitGiven_)
        return fail("--unit given twice");
    if (option == "--tcp") {
        if (!splitHostPort(value, host_, tcpPort_))
            return fail("bad value for --tcp: " + value + " (HOST, HOST:PORT or [IPv6]:PORT, port 1-65535)");
        type_ = Type::Tcp;
    } else if (option == "--rtu") {
        if (value.trimmed().isEmpty())
            return fail("bad value for --rtu: give the serial device");
        device_ = value;
        type_ = Type::Rtu;
    } else if (option == "--unit") {
        const int unit = parseUnit(value);
        if (unit < 0)
            return fail("bad value for --unit: " + value + " (0-255)");
        unit_ = unit;
        unitGiven_ = true;
    } else {
        return fail("unknown argument " + option);
    }
    return true;
}

QString LinkArguments::help()
{
    return QStringLiteral("  --tcp HOST[:PORT]  Modbus TCP (port 502 by default; [IPv6]:PORT)\n"
                          "  --rtu DEVICE       Modbus RTU at 19200 baud on a serial device\n"
                          "  --unit N           Modbus unit address 0-255 (default 18)\n");
}
