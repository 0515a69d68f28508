#pragma once
#include "SensorList.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

// Command line of "nimbo-cli publish". The broker password comes from the environment
// (NIMBO_MQTT_PASSWORD), never from here.
struct PublishOptions {
    static constexpr int defaultBrokerPort = 1883;
    static constexpr int defaultTlsBrokerPort = 8883;
    static constexpr long long defaultBufferMegabytes = 1024;

    QString brokerHost;
    int brokerPort = 0;                 // 0: the default for plain or TLS connections
    std::vector<SensorEntry> sensors;   // from --tcp/--rtu with --unit and --name, or --sensors
    QString sensorsFile;
    QString topic = QStringLiteral("nimbo");
    QString clientId;                   // default "nimbo-" and the host name
    int qos = 1;
    QString bufferDir;                  // empty: buffer in memory only
    long long bufferMegabytes = defaultBufferMegabytes;
    long long count = -1;               // polls per sensor; -1: until interrupted
    QString tlsCa;
    QString username;

    int port() const { return brokerPort ? brokerPort : (tlsCa.isEmpty() ? defaultBrokerPort : defaultTlsBrokerPort); }
    // "tcp://HOST:PORT" or "ssl://HOST:PORT".
    std::string serverUri() const;

    // No value, and a reason, for arguments that do not form a publish command. Reads the sensors
    // file, so a bad line is refused here too.
    static std::optional<PublishOptions> parse(const QStringList& arguments, QString* error);
    static std::string usage();
};
