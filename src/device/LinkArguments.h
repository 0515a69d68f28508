#pragma once
#include <QString>
#include <QStringList>

// The link to a sensor as a command line gives it: "--tcp HOST[:PORT]" (an IPv6 host in brackets,
// "[::1]:1502"), "--rtu DEVICE" and "--unit N". nimbo and nimbo-cli both read these options here,
// so the two programs accept exactly the same forms. Passwords are never among them.
class LinkArguments {
public:
    enum class Type { None, Tcp, Rtu };

    static constexpr int defaultUnit = 18;
    static inline const QString defaultTcpPort = QStringLiteral("502");

    Type type() const { return type_; }
    bool useTcp() const { return type_ == Type::Tcp; }
    QString host() const { return host_; }
    QString tcpPort() const { return tcpPort_; }
    QString device() const { return device_; }
    int unit() const { return unit_; }
    bool unitGiven() const { return unitGiven_; }
    // "HOST:PORT" ("[IPv6]:PORT") or the serial device, for messages.
    QString where() const;

    // Whether `option` is one of the three link options; each takes a value.
    static bool isOption(const QString& option);
    // Takes one link option with its value. False, with the reason, for a bad value, a second
    // --unit, or a second link (--tcp and --rtu exclude each other); nothing changes then.
    bool take(const QString& option, const QString& value, QString* error);

    // "HOST[:PORT]" or "[IPv6HOST][:PORT]" into host and port (502 when none is given); false for
    // an empty host, a port outside 1-65535 or an unbracketed IPv6 address with a port.
    static bool splitHostPort(const QString& text, QString& host, QString& port);
    // A Modbus address 0-255, the range the connection panel takes; -1 for anything else.
    static int parseUnit(const QString& text);

    // The option lines of a usage text, two spaces in, descriptions in column 21.
    static QString help();

private:
    Type type_ = Type::None;
    QString host_;
    QString tcpPort_ = defaultTcpPort;
    QString device_;
    int unit_ = defaultUnit;
    bool unitGiven_ = false;
};
