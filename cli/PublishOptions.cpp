#include "PublishOptions.h"

#include "ModbusAddress.h"

#include <QSysInfo>
#include <algorithm>

namespace {

// MQTT writes a topic's length in two bytes.
constexpr qsizetype maxTopicBytes = 65535;
// The longest level the gateway puts under a sensor's name.
constexpr qsizetype longestLeafBytes = sizeof("/measurement") - 1;

}  // namespace

std::string PublishOptions::usage()
{
    return "usage: nimbo-cli publish --broker HOST[:PORT] (--tcp HOST[:PORT] | --rtu DEVICE) [--unit N] [--name NAME]\n"
           "       nimbo-cli publish --broker HOST[:PORT] --sensors FILE\n"
           "  Polls the sensors once a second and publishes their values to an MQTT broker.\n"
           + LinkArguments::help().toStdString()
           + "  --name NAME        the sensor's topic name (default: its serial number)\n"
             "  --sensors FILE     CSV with the header name,link,unit, e.g. site-a,tcp:10.0.0.5:502,18\n"
             "  --broker HOST[:PORT]  the broker (port 1883, or 8883 with --tls-ca)\n"
             "  --topic PREFIX     topic prefix (default nimbo)\n"
             "  --client-id ID     MQTT client id (default nimbo-<host name>)\n"
             "  --qos 0|1          quality of service of the measurements (default 1)\n"
             "  --buffer-dir DIR   keep unsent messages in DIR as well, across restarts\n"
             "  --buffer-max MB    unsent messages kept at most, oldest dropped beyond (default 1024)\n"
             "  --count N          N polls per sensor, then deliver and exit\n"
             "  --tls-ca FILE      connect with TLS, trusting the CA certificates in FILE\n"
             "  --username USER    log in as USER, password from NIMBO_MQTT_PASSWORD\n";
}

std::string PublishOptions::serverUri() const
{
    const QString host = brokerHost.contains(':') ? "[" + brokerHost + "]" : brokerHost;
    return ((tlsCa.isEmpty() ? "tcp://" : "ssl://") + host + ":" + QString::number(port())).toStdString();
}

std::optional<PublishOptions> PublishOptions::parse(const QStringList& arguments, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != "publish")
        return fail("give a command: poll, log or publish");
    static const QStringList valueOptions = {"--broker", "--name",   "--sensors",    "--topic",   "--client-id",
                                             "--qos",    "--buffer-dir", "--buffer-max", "--count", "--tls-ca",
                                             "--username"};
    PublishOptions options;
    LinkArguments link;
    QString name;
    bool brokerGiven = false;
    QStringList seen;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!valueOptions.contains(argument) && !LinkArguments::isOption(argument))
            return fail("unknown argument " + argument);
        if (i + 1 >= arguments.size())
            return fail(argument + " needs a value");
        const QString value = arguments[++i];
        if (LinkArguments::isOption(argument)) {
            QString reason;
            if (!link.take(argument, value, &reason))
                return fail(reason);
            continue;
        }
        if (seen.contains(argument))
            return fail(argument + " given twice");
        seen.append(argument);
        const auto bad = [&](const QString& expected) { return fail("bad value for " + argument + ": " + value + " (" + expected + ")"); };
        bool ok = false;
        if (argument == "--broker") {
            QString port;
            if (!LinkArguments::splitHostPort(value, options.brokerHost, port))
                return bad("HOST, HOST:PORT or [IPv6]:PORT, port 1-65535");
            // splitHostPort fills in the Modbus port when none is given; the broker's default
            // depends on TLS, settled once every option is read.
            const qsizetype close = value.lastIndexOf(']');
            const bool portGiven = value.lastIndexOf(':') > close && (close >= 0 || value.count(':') == 1);
            options.brokerPort = portGiven ? port.toInt() : 0;
            brokerGiven = true;
        } else if (argument == "--name") {
            // Not echoed: the reason quotes what it can show, and a name may be long or hold
            // characters a terminal acts on.
            const QString problem = SensorList::nameProblem(value);
            if (!problem.isEmpty())
                return fail("bad value for --name: " + problem);
            name = value;
        } else if (argument == "--sensors") {
            options.sensorsFile = value;
        } else if (argument == "--topic") {
            if (value.isEmpty() || value.contains('+') || value.contains('#') || value.startsWith('/')
                || value.endsWith('/'))
                return bad("topic levels without + or #, no leading or trailing /");
            const QString unprintable = SensorList::unprintableProblem(value);
            if (!unprintable.isEmpty())
                return fail("bad value for --topic: it " + unprintable);
            options.topic = value;
        } else if (argument == "--client-id") {
            // The id is the last level of the gateway's status topic, and a wildcard there would
            // keep the gateway from ever connecting.
            if (value.isEmpty() || value.contains('/') || value.contains('+') || value.contains('#'))
                return bad("not empty, no /, + or #");
            const QString unprintable = SensorList::unprintableProblem(value);
            if (!unprintable.isEmpty())
                return fail("bad value for --client-id: it " + unprintable);
            options.clientId = value;
        } else if (argument == "--qos") {
            if (value != "0" && value != "1")
                return bad("0 or 1");
            options.qos = value.toInt();
        } else if (argument == "--buffer-dir") {
            if (value.isEmpty())
                return bad("a folder");
            options.bufferDir = value;
        } else if (argument == "--buffer-max") {
            options.bufferMegabytes = value.toLongLong(&ok);
            if (!ok || options.bufferMegabytes <= 0 || options.bufferMegabytes > 1024 * 1024)
                return bad("megabytes, 1-1048576");
        } else if (argument == "--count") {
            options.count = value.toLongLong(&ok);
            if (!ok || options.count <= 0)
                return bad("a count of polls, 1 or more");
        } else if (argument == "--tls-ca") {
            if (value.isEmpty())
                return bad("a file of CA certificates");
            options.tlsCa = value;
        } else if (argument == "--username") {
            if (value.isEmpty())
                return bad("a user name");
            options.username = value;
        }
    }
    if (!brokerGiven)
        return fail("give the broker: --broker HOST[:PORT]");
    const bool single = link.type() != LinkArguments::Type::None;
    if (single == !options.sensorsFile.isEmpty())
        return fail("give either one sensor (--tcp or --rtu) or --sensors FILE");
    if (!single && (link.unitGiven() || !name.isEmpty()))
        return fail("--unit and --name belong to one sensor; the sensors file gives them per line");
    if (single) {
        if (!link.useTcp() && !ModbusAddress::isDeviceAddress(link.unit()))
            return fail("bad value for --unit: " + QString::number(link.unit()) + " (1-247 on a serial line)");
        options.sensors.push_back({name, link});
    } else {
        QString reason;
        auto sensors = SensorList::readFile(options.sensorsFile, &reason);
        if (!sensors)
            return fail(reason);
        options.sensors = std::move(*sensors);
    }
    if (options.clientId.isEmpty())
        options.clientId = "nimbo-" + QSysInfo::machineHostName();
    // Every topic within what MQTT can carry: a client library would wrap a longer length and
    // send the rest of the topic as the payload of another. An unnamed sensor goes under its link
    // until it takes its serial number, within the longest name.
    const qsizetype prefixBytes = options.topic.toUtf8().size();
    for (const SensorEntry& sensor : options.sensors) {
        const qsizetype nameBytes = sensor.name.isEmpty() ? std::max<qsizetype>(SensorList::maxNameCharacters,
                                                                                sensor.linkLevel().toUtf8().size())
                                                          : sensor.name.toUtf8().size();
        const qsizetype bytes = prefixBytes + 1 + nameBytes + longestLeafBytes;
        if (bytes > maxTopicBytes)
            return fail((sensor.line ? options.sensorsFile + ", line " + QString::number(sensor.line) + ": the"
                                     : QString("the"))
                        + " sensor's topics with the prefix of --topic take " + QString::number(bytes)
                        + " bytes, MQTT allows at most " + QString::number(maxTopicBytes));
    }
    const qsizetype gatewayBytes =
        (options.topic + '/' + SensorList::gatewayLevel + '/' + options.clientId).toUtf8().size();
    if (gatewayBytes > maxTopicBytes)
        return fail("the gateway's topic PREFIX/gateway/CLIENT_ID takes " + QString::number(gatewayBytes)
                    + " bytes, MQTT allows at most " + QString::number(maxTopicBytes));
    return options;
}
