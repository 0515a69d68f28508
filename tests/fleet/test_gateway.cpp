// nimbo-cli publish end to end: simulated sensors on loopback, a real mosquitto broker started by
// the test, the gateway as its own process and a real MQTT subscriber.
#include "MqttBroker.h"
#include "MqttSubscriber.h"
#include "SerialBus.h"
#include "TestPart.h"
#include "TestSimulator.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <sys/resource.h>

namespace {

constexpr int generous = 30000;  // ms: a bound on waits for what should come within a few seconds

QString tcpLink(const nimbo::sim::Simulator& simulator) { return "127.0.0.1:" + QString::number(simulator.tcpPort()); }

std::unique_ptr<nimbo::sim::Simulator> startSensor(uint32_t serial)
{
    nimbo::sim::SimulatorOptions options;
    options.serialNumber = serial;
    return startTestSimulator(options);
}

// The test's own broker and a subscriber on it, declared after the broker so that it disconnects
// before the broker stops.
struct BrokerAndSubscriber {
    MqttBroker broker;
    MqttSubscriber subscriber{"tcp://127.0.0.1:" + std::to_string(broker.port())};

    bool start(const std::string& filter = "nimbo/#") { return broker.start() && subscriber.subscribe(filter); }
};

// The "time" of each measurement, in arrival order.
QStringList measurementTimes(const MqttSubscriber& subscriber, const QString& sensor)
{
    QStringList times;
    for (const ReceivedMessage& message : subscriber.messagesOn("nimbo/" + sensor + "/measurement"))
        times.append(message.json().value("time").toString());
    return times;
}

// QoS 1 may deliver a message twice after an outage: the first arrival of each second counts, and
// those must be consecutive seconds in order.
QString gapOrDisorder(const QStringList& times)
{
    QStringList first;
    for (const QString& time : times) {
        if (!first.contains(time))
            first.append(time);
    }
    for (qsizetype i = 1; i < first.size(); ++i) {
        const auto previous = QDateTime::fromString(first[i - 1], Qt::ISODate);
        const auto next = QDateTime::fromString(first[i], Qt::ISODate);
        if (previous.secsTo(next) != 1)
            return "after " + first[i - 1] + " came " + first[i];
    }
    return {};
}

int distinctCount(const QStringList& times) { return int(QSet<QString>(times.begin(), times.end()).size()); }

// nimbo-sim as a process of its own, which a test can freeze (SIGSTOP) as a hung device would be;
// told to quit at the end.
struct SimulatorProcess {
    QProcess process;
    QString banner;  // the first line, naming what it serves

    bool start(const QStringList& arguments)
    {
        process.start(NIMBO_SIM_PATH, arguments);
        if (!process.waitForStarted(generous))
            return false;
        QDeadlineTimer deadline(generous);
        while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
            process.waitForReadyRead(int(deadline.remainingTime()));
        banner = QString::fromUtf8(process.readLine()).trimmed();
        return banner.startsWith("nimbo-sim:");
    }
    bool signal(int number) const { return ::kill(pid_t(process.processId()), number) == 0; }
    // The port of "Modbus TCP on HOST:PORT".
    int tcpPort() const { return QRegularExpression(":(\\d+),").match(banner).captured(1).toInt(); }
    ~SimulatorProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        signal(SIGCONT);
        process.write("quit\n");
        if (!process.waitForFinished(generous))
            process.kill();
    }
};

// The environment of a gateway that tries a lost sensor again after `retry` instead of 5 s.
QProcessEnvironment retryingAfter(std::chrono::milliseconds retry)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NIMBO_GATEWAY_RETRY_MS", QString::number(retry.count()));
    return environment;
}

// The states of a sensor's status messages, in arrival order.
QStringList states(const MqttSubscriber& subscriber, const QString& sensor)
{
    QStringList states;
    for (const ReceivedMessage& message : subscriber.messagesOn("nimbo/" + sensor + "/status"))
        states.append(message.json().value("state").toString());
    return states;
}

}  // namespace

class TestGateway : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<QProcess> gateway;
    testsupport::TestPart part;

    // Starts the gateway with `arguments` after "publish --broker 127.0.0.1:PORT".
    void startGateway(int brokerPort, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        gateway = std::make_unique<QProcess>();
        gateway->setProcessEnvironment(environment);
        gateway->start(NIMBO_CLI_PATH,
                       QStringList{"publish", "--broker", "127.0.0.1:" + QString::number(brokerPort)} + arguments);
        QVERIFY(gateway->waitForStarted(generous));
    }
    // Waits for the gateway's end; its exit code, or -1 when it did not end in time.
    int gatewayExit(int timeout = 60000)
    {
        if (!gateway->waitForFinished(timeout))
            return -1;
        if (gateway->exitCode() == 66)  // a sanitizer's report: show it
            qWarning().noquote() << gatewayErrors();
        return gateway->exitStatus() == QProcess::NormalExit ? gateway->exitCode() : -1;
    }
    QString gatewayErrors() { return QString::fromUtf8(gateway->readAllStandardError()); }

    QString writeSensors(const QString& content)
    {
        const QString path = dir.filePath("sensors.csv");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content.toUtf8());
        return path;
    }

    // The sensors file naming two simulated sensors on two links site-a and site-b.
    QString twoSitesFile(const nimbo::sim::Simulator& siteA, const nimbo::sim::Simulator& siteB)
    {
        return writeSensors("name,link,unit\nsite-a,tcp:" + tcpLink(siteA) + ",18\nsite-b,tcp:" + tcpLink(siteB)
                            + ",18\n");
    }

private slots:
    void init()
    {
        if (!part.takesFunction(QTest::currentTestFunction()))
            QSKIP("run by another part of this test");
    }
    void cleanup()
    {
        if (gateway && gateway->state() != QProcess::NotRunning) {
            gateway->kill();
            gateway->waitForFinished(generous);
        }
        if (gateway && QTest::currentTestFailed())
            qWarning().noquote() << "gateway's standard error:\n" + gatewayErrors();
        gateway.reset();
    }

    // Two sensors on two links: each gets one measurement a second, in order, the poll command's
    // object with the sensor and its UTC second; statuses and the gateway's own topic retained.
    void publishesEverySecondInOrder()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto siteA = startSensor(1111111);
        auto siteB = startSensor(2222222);
        QVERIFY(siteA && siteB);
        const QString sensors = twoSitesFile(*siteA, *siteB);
        startGateway(broker.port(), {"--sensors", sensors, "--count", "3", "--client-id", "gw1"});
        QCOMPARE(gatewayExit(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/gateway/gw1").json().value("state").toString(),
                                  QString("offline"), generous);

        const QRegularExpression utcSecond("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$");
        for (const QString sensor : {"site-a", "site-b"}) {
            const QList<ReceivedMessage> measurements = subscriber.messagesOn("nimbo/" + sensor + "/measurement");
            QCOMPARE(measurements.size(), 3);
            for (const ReceivedMessage& message : measurements) {
                const QJsonObject json = message.json();
                QVERIFY(!message.retained);
                QCOMPARE(json.value("sensor").toString(), sensor);
                QVERIFY2(utcSecond.match(json.value("time").toString()).hasMatch(), message.payload);
                QCOMPARE(json.value("stale_counter").toInt(-1), 0);
                for (const char* map : {"DataDict", "ParamDict", "ZelRawDict"})
                    QVERIFY2(!json.value(map).toObject().isEmpty(), map);
                QVERIFY(json.value("DataDict").toObject().value("Hs").isDouble());
                // The poll command's own object, with the two fields added at its end.
                QVERIFY(message.payload.startsWith("{\"stale_counter\": 0, \"DataDict\": {"));
            }
            const QStringList times = measurementTimes(subscriber, sensor);
            QCOMPARE(distinctCount(times), 3);
            QCOMPARE(gapOrDisorder(times), QString());
            // The two links' polls of one second fall in that second.
            QCOMPARE(times, measurementTimes(subscriber, "site-a"));

            const QList<ReceivedMessage> statuses = subscriber.messagesOn("nimbo/" + sensor + "/status");
            QVERIFY(statuses.size() >= 2);
            QCOMPARE(statuses.first().json().value("state").toString(), QString("online"));
            QCOMPARE(statuses.last().json().value("state").toString(), QString("offline"));
            QCOMPARE(statuses.first().json().value("sensor").toString(), sensor);
            QVERIFY(!statuses.first().json().contains("error"));
        }
        const QJsonObject online = subscriber.messagesOn("nimbo/gateway/gw1").first().json();
        QCOMPARE(online.value("state").toString(), QString("online"));
        QCOMPARE(online.value("sensors").toInt(), 2);
        QVERIFY(!online.value("version").toString().isEmpty());

        // Retained: a subscriber arriving later learns every state at once.
        MqttSubscriber late("tcp://127.0.0.1:" + std::to_string(broker.port()), "late-subscriber");
        QVERIFY(late.subscribe("nimbo/+/status"));
        QTRY_COMPARE_WITH_TIMEOUT(late.messages().size(), 2, generous);
        for (const ReceivedMessage& message : late.messages()) {
            QVERIFY(message.retained);
            QCOMPARE(message.json().value("state").toString(), QString("offline"));
        }
    }

    // Without --name the sensor is named by its serial number, as the poll command shows it.
    void defaultNameIsTheSerialNumber()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(7654321);
        QVERIFY(sensor);
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--count", "1", "--topic", "nimbo"});
        QCOMPARE(gatewayExit(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.messagesOn("nimbo/7654321/measurement").size(), 1, generous);
        QCOMPARE(subscriber.last("nimbo/7654321/measurement").json().value("sensor").toString(), QString("7654321"));
        QCOMPARE(subscriber.messagesOn("nimbo/7654321/status").first().json().value("state").toString(),
                 QString("online"));
    }

    // Three sensors at their own addresses on one serial line, polled in turn: each publishes its
    // own values, one message a second, the three with the same seconds.
    void sensorsShareASerialLine()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        std::vector<std::unique_ptr<nimbo::sim::Simulator>> members;
        std::vector<std::string> memberLines;
        for (int unit = 18; unit <= 20; ++unit) {
            nimbo::sim::SimulatorOptions options;
            options.rtuPty = true;
            options.unit = unit;
            options.serialNumber = uint32_t(4000000 + unit);
            members.push_back(startTestSimulator(options));
            QVERIFY(members.back());
            memberLines.push_back(members.back()->ptyPath());
        }
        nimbo::sim::SerialBus line;
        std::string error;
        QVERIFY2(line.start(memberLines, {}, &error), error.c_str());
        const QString device = QString::fromStdString(line.ptyPath());
        const QString sensors = writeSensors("name,link,unit\nunit-18,rtu:" + device + ",18\nunit-19,rtu:" + device
                                             + ",19\nunit-20,rtu:" + device + ",20\n");
        startGateway(broker.port(), {"--sensors", sensors, "--count", "4"});
        QCOMPARE(gatewayExit(), 0);

        for (int unit = 18; unit <= 20; ++unit) {
            const QString sensor = "unit-" + QString::number(unit);
            QTRY_COMPARE_WITH_TIMEOUT(measurementTimes(subscriber, sensor).size(), 4, generous);
            QCOMPARE(gapOrDisorder(measurementTimes(subscriber, sensor)), QString());
            QCOMPARE(measurementTimes(subscriber, sensor), measurementTimes(subscriber, "unit-18"));
            for (const ReceivedMessage& message : subscriber.messagesOn("nimbo/" + sensor + "/measurement")) {
                const QJsonObject identity = message.json().value("ParamDict").toObject();
                QCOMPARE(identity.value("QuillonNimboSerialNumber").toString(), QString::number(4000000 + unit));
                QCOMPARE(identity.value("QuillonNimboModbusAddress").toString(), QString::number(unit));
            }
        }
    }

    // A poll whose registers cannot be decoded (a code outside its table) publishes nothing: the
    // values at hand are an earlier second's. Once the sensor answers sensibly again, so does the
    // gateway.
    void undecodablePollPublishesNothing()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(3333333);
        QVERIFY(sensor);
        const QString topic = "nimbo/s/measurement";
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "s", "--count", "8"});
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.messagesOn(topic).size() >= 2, generous);
        const qsizetype beforeBreak = subscriber.messagesOn(topic).size();
        QVERIFY(sensor->command("input 66 999"));  // the 4-20 mA output parameter's code
        QCOMPARE(gatewayExit(), 0);
        // At most the poll in flight carried good values; the rest of the eight published nothing.
        QVERIFY2(subscriber.messagesOn(topic).size() <= beforeBreak + 1,
                 qPrintable(QString::number(subscriber.messagesOn(topic).size())));
        QCOMPARE(gapOrDisorder(measurementTimes(subscriber, "s")), QString());

        QVERIFY(sensor->command("release all"));
        const qsizetype beforeRelease = subscriber.messagesOn(topic).size();
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "s", "--count", "2"});
        QCOMPARE(gatewayExit(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.messagesOn(topic).size(), beforeRelease + 2, generous);
    }

    // The broker goes away for a few polls and comes back: every second of every sensor arrives
    // afterwards, in order, from memory or from the buffer folder.
    void brokerOutageLosesNothing_data()
    {
        QTest::addColumn<int>("outagePolls");
        QTest::addColumn<bool>("bufferFolder");
        QTest::addColumn<int>("qos");
        QTest::newRow("memory, qos 1") << 3 << false << 1;
        QTest::newRow("buffer folder, qos 1") << 3 << true << 1;
        QTest::newRow("buffer folder, qos 0") << 3 << true << 0;
    }
    void brokerOutageLosesNothing()
    {
        QFETCH(int, outagePolls);
        QFETCH(bool, bufferFolder);
        QFETCH(int, qos);
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start("nimbo/+/measurement"));
        auto& [broker, subscriber] = mqtt;
        auto siteA = startSensor(1111111);
        auto siteB = startSensor(2222222);
        QVERIFY(siteA && siteB);
        const QString sensors = twoSitesFile(*siteA, *siteB);
        const int count = outagePolls + 6;
        QStringList arguments{"--sensors", sensors, "--count", QString::number(count), "--qos", QString::number(qos)};
        if (bufferFolder)
            arguments << "--buffer-dir" << dir.filePath("buffer");
        startGateway(broker.port(), arguments);
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-b").size() >= 2, generous);

        broker.stop();
        // The outage lasts while the gateway polls `outagePolls` times (three reads a poll).
        const long long before = siteA->requestsReceived();
        QTRY_VERIFY_WITH_TIMEOUT(siteA->requestsReceived() >= before + 3 * outagePolls, generous);
        QVERIFY(broker.start());

        QCOMPARE(gatewayExit(), 0);
        for (const QString sensor : {"site-a", "site-b"}) {
            QTRY_COMPARE_WITH_TIMEOUT(distinctCount(measurementTimes(subscriber, sensor)), count, generous);
            QCOMPARE(gapOrDisorder(measurementTimes(subscriber, sensor)), QString());
        }
    }

    // A broker that is away when the gateway starts loses nothing either.
    void brokerAwayAtStart()
    {
        MqttBroker broker;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        // The subscriber's session is made first; the broker keeps it across its stop.
        QVERIFY(broker.start());
        auto subscriber = std::make_unique<MqttSubscriber>("tcp://127.0.0.1:" + std::to_string(broker.port()));
        QVERIFY(subscriber->subscribe("nimbo/#"));
        broker.stop();
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "site-a", "--count", "6"});
        // Two polls made while nobody listens.
        const long long before = sensor->requestsReceived();
        QTRY_VERIFY_WITH_TIMEOUT(sensor->requestsReceived() >= before + 6, generous);
        QVERIFY(broker.start());
        QCOMPARE(gatewayExit(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(distinctCount(measurementTimes(*subscriber, "site-a")), 6, generous);
        QCOMPARE(gapOrDisorder(measurementTimes(*subscriber, "site-a")), QString());
    }

    // One sensor's link closes: its status says "lost" with the reason, the other sensor's seconds
    // go on without a gap; a sensor still there is online again at the next attempt.
    void lostLinkIsReportedAlone_data()
    {
        QTest::addColumn<bool>("sensorGone");  // false: only the connection closes
        QTest::newRow("connection closed") << false;
        QTest::newRow("sensor gone") << true;
    }
    void lostLinkIsReportedAlone()
    {
        QFETCH(bool, sensorGone);
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto siteA = startSensor(1111111);
        auto siteB = startSensor(2222222);
        QVERIFY(siteA && siteB);
        const QString sensors = twoSitesFile(*siteA, *siteB);
        startGateway(broker.port(), {"--sensors", sensors});
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-b").size() >= 1, generous);

        if (sensorGone)
            siteB->stop();
        else
            QVERIFY(siteB->command("close"));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/site-b/status").json().value("state").toString(),
                                  QString("lost"), generous);
        const ReceivedMessage lost = subscriber.last("nimbo/site-b/status");
        QVERIFY(lost.json().contains("error"));
        QVERIFY(!lost.json().value("time").toString().isEmpty());
        const int aBefore = measurementTimes(subscriber, "site-a").size();
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size() >= aBefore + 3, generous);
        if (!sensorGone) {
            QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/site-b/status").json().value("state").toString(),
                                      QString("online"), generous);
            const int bBefore = measurementTimes(subscriber, "site-b").size();
            QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-b").size() > bBefore, generous);
        } else {
            QCOMPARE(subscriber.last("nimbo/site-b/status").json().value("state").toString(), QString("lost"));
        }
        QCOMPARE(gapOrDisorder(measurementTimes(subscriber, "site-a")), QString());
        QCOMPARE(subscriber.last("nimbo/site-a/status").json().value("state").toString(), QString("online"));
        gateway->terminate();
        QCOMPARE(gatewayExit(), 0);
    }

    // SIGINT and SIGTERM end the gateway cleanly, which says "offline" itself; a killed gateway
    // leaves that to the broker's last will.
    void endOfTheGateway_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("clean");
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    }
    void endOfTheGateway()
    {
        QFETCH(int, signal);
        QFETCH(bool, clean);
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "site-a", "--client-id", "gw-end"});
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size() >= 1, generous);
        QCOMPARE(subscriber.last("nimbo/gateway/gw-end").json().value("state").toString(), QString("online"));

        QCOMPARE(::kill(pid_t(gateway->processId()), signal), 0);
        QVERIFY(gateway->waitForFinished(generous));
        if (clean) {
            QCOMPARE(gateway->exitStatus(), QProcess::NormalExit);
            QCOMPARE(gateway->exitCode(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/gateway/gw-end").json(), QJsonObject({{"state", "offline"}}),
                                  generous);
        const QString sensorState = subscriber.last("nimbo/site-a/status").json().value("state").toString();
        QCOMPARE(sensorState, clean ? QString("offline") : QString("online"));

        // Retained for whoever subscribes later.
        MqttSubscriber late("tcp://127.0.0.1:" + std::to_string(broker.port()), "late-subscriber");
        QVERIFY(late.subscribe("nimbo/gateway/#"));
        QTRY_COMPARE_WITH_TIMEOUT(late.messages().size(), 1, generous);
        QVERIFY(late.messages().first().retained);
        QCOMPARE(late.messages().first().json(), QJsonObject({{"state", "offline"}}));
    }

    // TLS with a throw-away CA, and a login whose password comes from the environment only.
    void tlsAndLogin()
    {
        QTemporaryDir keys;
        const auto openssl = [&keys](const QStringList& arguments) {
            QProcess process;
            process.setWorkingDirectory(keys.path());
            process.start("openssl", arguments);
            return process.waitForFinished(generous) && process.exitCode() == 0;
        };
        QFile extensions(keys.filePath("server.ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        extensions.close();
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                         "-days", "1", "-subj", "/CN=nimbo test CA"}));
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                         "/CN=127.0.0.1"}));
        QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                         "-out", "server.pem", "-days", "1", "-extfile", "server.ext"}));

        // The password goes to mosquitto_passwd on its standard input, never on a command line.
        const QString password = "pw-" + QString::number(QRandomGenerator::global()->generate64(), 36);
        QProcess passwd;
        passwd.start("mosquitto_passwd", {"-c", keys.filePath("passwords"), "gateway-user"});
        QVERIFY(passwd.waitForStarted(generous));
        passwd.write((password + "\n" + password + "\n").toUtf8());
        passwd.closeWriteChannel();
        QVERIFY(passwd.waitForFinished(generous));
        QCOMPARE(passwd.exitCode(), 0);

        MqttBroker broker;
        broker.useTls({keys.filePath("ca.pem"), keys.filePath("server.pem"), keys.filePath("server.key")});
        broker.requireLogin(keys.filePath("passwords"));
        QVERIFY2(broker.start(), qPrintable(broker.log()));
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        MqttSubscriber subscriber("tcp://127.0.0.1:" + std::to_string(broker.port()));
        QVERIFY(subscriber.subscribe("nimbo/#", "gateway-user", password.toStdString()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NIMBO_MQTT_PASSWORD", password);
        startGateway(broker.tlsPort(),
                     {"--tcp", tcpLink(*sensor), "--name", "site-a", "--count", "2", "--tls-ca",
                      keys.filePath("ca.pem"), "--username", "gateway-user"},
                     environment);
        QCOMPARE(gatewayExit(), 0);
        const QString errors = gatewayErrors();
        QVERIFY2(errors.contains("ssl://127.0.0.1"), qPrintable(errors));
        QVERIFY(!errors.contains(password));
        QTRY_COMPARE_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size(), 2, generous);

        // With a wrong password the broker refuses the gateway: nothing is acknowledged.
        environment.insert("NIMBO_MQTT_PASSWORD", password + "-wrong");
        startGateway(broker.tlsPort(),
                     {"--tcp", tcpLink(*sensor), "--name", "site-b", "--count", "1", "--tls-ca",
                      keys.filePath("ca.pem"), "--username", "gateway-user"},
                     environment);
        QCOMPARE(gatewayExit(), 1);
        QCOMPARE(measurementTimes(subscriber, "site-b").size(), 0);
    }

    // Bad options and a bad line of the sensors file end the gateway at once with status 2.
    void badStartExitsTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("password on the command line")
            << QStringList{"--tcp", "h", "--password", "x"} << "unknown argument --password";
        QTest::newRow("qos 2") << QStringList{"--tcp", "h", "--qos", "2"} << "bad value for --qos";
        QTest::newRow("bad line") << QStringList{"--sensors", "BAD"} << "line 3: bad unit 300";
        // A name the client library would wrap into another topic, a client id or a name that
        // steers topics, and a unit no device on a serial line answers at.
        QTest::newRow("topic-wrapping name") << QStringList{"--tcp", "h", "--name", QString(65530, 'v')}
                                             << "bad value for --name: the name has 65530 characters, at most 64";
        QTest::newRow("client id with a wildcard")
            << QStringList{"--tcp", "h", "--client-id", "x/#"} << "bad value for --client-id: x/#";
        QTest::newRow("sensor named gateway")
            << QStringList{"--tcp", "h", "--name", "gateway"} << "bad value for --name: the name gateway";
        QTest::newRow("login without a password") << QStringList{"--tcp", "h", "--username", "u"}
                                                  << "--username needs the password in the environment variable "
                                                     "NIMBO_MQTT_PASSWORD, which is not set";
        QTest::newRow("serial unit 248") << QStringList{"--rtu", "/dev/ttyS0", "--unit", "248"}
                                         << "bad value for --unit: 248 (1-247 on a serial line)";
    }
    void badStartExitsTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString sensors = writeSensors("name,link,unit\na,tcp:127.0.0.1:1502,18\nb,tcp:127.0.0.1:1503,300\n");
        arguments.replaceInStrings("BAD", sensors);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("NIMBO_MQTT_PASSWORD");
        startGateway(freeLoopbackPort(), arguments, environment);
        QCOMPARE(gatewayExit(), 2);
        const QString errors = gatewayErrors();
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY(errors.contains("usage: nimbo-cli publish"));
    }

    // A buffer folder that cannot be written is an error at start, before any polling.
    void unwritableBufferFolder()
    {
        QFile blocker(dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        startGateway(freeLoopbackPort(), {"--tcp", "127.0.0.1:1", "--buffer-dir", blocker.fileName() + "/buffer"});
        QCOMPARE(gatewayExit(), 2);
        QVERIFY2(gatewayErrors().contains("cannot create the buffer folder"), "");
    }

    // Login secrets
    // The login's password: read once and gone from the environment of the running gateway, also
    // from /proc/PID/environ, which other processes of the user can read; without TLS a warning.
    void passwordLeavesTheEnvironment()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        const QString password = "pw-" + QString::number(QRandomGenerator::global()->generate64(), 36);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NIMBO_MQTT_PASSWORD", password);
        environment.insert("NIMBO_TEST_AFTER_PASSWORD", "still-here");
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "site-a", "--username", "gateway-user"},
                     environment);
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size() >= 1, generous);

        QFile block("/proc/" + QString::number(gateway->processId()) + "/environ");
        QVERIFY(block.open(QIODevice::ReadOnly));
        const QByteArray variables = block.readAll();
        QVERIFY(variables.contains("NIMBO_TEST_AFTER_PASSWORD=still-here"));  // the gateway's own block
        QVERIFY(!variables.contains(password.toUtf8()));

        gateway->terminate();
        QCOMPARE(gatewayExit(), 0);
        const QString errors = gatewayErrors();
        QCOMPARE(errors.count("the password travels to the broker in clear text"), 1);
        QVERIFY(!errors.contains(password));
    }

    // Ending on interrupts
    // A second Ctrl+C ends the gateway at once, killed by the signal as a shell expects, while
    // after the first it waits for a broker that is away.
    void secondInterruptEndsAtOnce()
    {
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        startGateway(freeLoopbackPort(), {"--tcp", tcpLink(*sensor), "--name", "site-a"});
        // Polling: the interrupt handlers are in place.
        QTRY_VERIFY_WITH_TIMEOUT(sensor->requestsReceived() >= 3, generous);
        const auto pid = pid_t(gateway->processId());
        QCOMPARE(::kill(pid, SIGINT), 0);
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += gatewayErrors()).contains("interrupt again to end at once"), generous);
        QCOMPARE(gateway->state(), QProcess::Running);  // waiting for the broker

        QCOMPARE(::kill(pid, SIGINT), 0);
        QVERIFY(gateway->waitForFinished(generous));
        // Not the end of the wait, which exits with status 1.
        QCOMPARE(gateway->exitStatus(), QProcess::CrashExit);
        errors += gatewayErrors();
        QVERIFY2(errors.contains("interrupted again, ending at once"), qPrintable(errors));
    }

    // Sensors that stop answering
    // A sensor whose link stays open but that no longer answers, hung (its process stopped),
    // silent or with exception replies, is "lost" with the reason after a few polls and then only
    // tried now and then, while the other link keeps its seconds; its next complete poll makes it
    // "online" again.
    void unansweringSensorIsLostAndBack_data()
    {
        QTest::addColumn<QString>("fault");  // a simulator command, or "freeze" for SIGSTOP
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("reason");
        QTest::newRow("frozen process") << "freeze"
                                        << "thaw"
                                        << "timed out";
        QTest::newRow("silent") << "silent on"
                                << "silent off"
                                << "timed out";
        QTest::newRow("exception replies") << "exception 1 on"
                                           << "exception 1 off"
                                           << "server failure";
    }
    void unansweringSensorIsLostAndBack()
    {
        QFETCH(QString, fault);
        QFETCH(QString, repair);
        QFETCH(QString, reason);
        const bool frozen = fault == "freeze";
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto siteA = startSensor(1111111);
        QVERIFY(siteA);
        SimulatorProcess hung;
        std::unique_ptr<nimbo::sim::Simulator> faulty;
        QString linkB;
        if (frozen) {
            QVERIFY2(hung.start({"--tcp", "127.0.0.1:0", "--serial", "2222222"}), qPrintable(hung.banner));
            linkB = "127.0.0.1:" + QString::number(hung.tcpPort());
        } else {
            faulty = startSensor(2222222);
            QVERIFY(faulty);
            linkB = tcpLink(*faulty);
        }
        const auto command = [&](const QString& line) {
            if (frozen)
                return hung.signal(line == "freeze" ? SIGSTOP : SIGCONT);
            return faulty->command(line.toStdString());
        };
        const QString sensors =
            writeSensors("name,link,unit\nsite-a,tcp:" + tcpLink(*siteA) + ",18\nsite-b,tcp:" + linkB + ",18\n");
        constexpr std::chrono::milliseconds retry{2000};
        startGateway(broker.port(), {"--sensors", sensors}, retryingAfter(retry));
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-b").size() >= 1, generous);
        QCOMPARE(states(subscriber, "site-b"), QStringList{"online"});

        QVERIFY(command(fault));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/site-b/status").json().value("state").toString(),
                                  QString("lost"), generous);
        const QJsonObject lost = subscriber.last("nimbo/site-b/status").json();
        QVERIFY2(lost.value("error").toString().contains(reason), qPrintable(lost.value("error").toString()));
        QCOMPARE(lost.value("sensor").toString(), QString("site-b"));

        // While lost it publishes nothing and is tried once a retry interval, one short request.
        const qsizetype bAtLoss = measurementTimes(subscriber, "site-b").size();
        const qsizetype aAtLoss = measurementTimes(subscriber, "site-a").size();
        const long long requestsAtLoss = faulty ? faulty->requestsReceived() : 0;
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size() >= aAtLoss + 7, generous);
        QCOMPARE(measurementTimes(subscriber, "site-b").size(), bAtLoss);
        if (fault == "silent on") {
            // Seven seconds hold three or four tries; the polls before the loss may add one request.
            const long long tries = faulty->requestsReceived() - requestsAtLoss;
            QVERIFY2(tries >= 2 && tries <= 6, qPrintable(QString::number(tries)));
        }

        QVERIFY(command(repair));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/site-b/status").json().value("state").toString(),
                                  QString("online"), generous);
        QVERIFY(!subscriber.last("nimbo/site-b/status").json().contains("error"));
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-b").size() > bAtLoss, generous);
        QCOMPARE(states(subscriber, "site-b"), QStringList({"online", "lost", "online"}));
        QCOMPARE(gapOrDisorder(measurementTimes(subscriber, "site-a")), QString());
        QCOMPARE(states(subscriber, "site-a"), QStringList{"online"});
        gateway->terminate();
        QCOMPARE(gatewayExit(), 0);
    }

    // A sensor that never answers in a whole run is reported "lost" under a name made of its link
    // and unit, since no serial number names it, and the run ends with status 1.
    void neverAnsweringSensorEndsWithOne_data()
    {
        QTest::addColumn<bool>("serial");  // false: a silent sensor over TCP
        QTest::addColumn<QString>("reason");
        QTest::newRow("silent over TCP") << false << "timed out";
        QTest::newRow("no such serial device") << true << "cannot connect to";
    }
    void neverAnsweringSensorEndsWithOne()
    {
        QFETCH(bool, serial);
        QFETCH(QString, reason);
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(3333333);
        QVERIFY(sensor);
        QVERIFY(sensor->command("silent on"));
        const QString device = dir.filePath("no-such-device");
        QStringList link{"--tcp", tcpLink(*sensor)};
        QString name = "tcp_127.0.0.1_" + QString::number(sensor->tcpPort()) + "_18";
        if (serial) {
            link = QStringList{"--rtu", device};
            name = "rtu_" + QString(device).replace(QRegularExpression("[^A-Za-z0-9._-]"), "_") + "_18";
        }
        startGateway(broker.port(), link + QStringList{"--count", "6"});
        QCOMPARE(gatewayExit(), 1);
        const QString errors = gatewayErrors();
        QVERIFY2(errors.contains("no complete answer from"), qPrintable(errors));
        QTRY_COMPARE_WITH_TIMEOUT(states(subscriber, name), QStringList({"lost", "offline"}), generous);
        const QJsonObject lost = subscriber.messagesOn("nimbo/" + name + "/status").first().json();
        QVERIFY2(lost.value("error").toString().contains(reason), qPrintable(lost.value("error").toString()));
        QCOMPARE(lost.value("sensor").toString(), name);
        QCOMPARE(subscriber.messagesOn("nimbo/" + name + "/measurement").size(), 0);
    }

    // Once a sensor lost before it was named answers, its status moves to its serial number: the
    // one retained under the link's name is cleared.
    void statusMovesToTheSerialNumber()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(3333333);
        QVERIFY(sensor);
        QVERIFY(sensor->command("silent on"));
        const QString name = "tcp_127.0.0.1_" + QString::number(sensor->tcpPort()) + "_18";
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor)}, retryingAfter(std::chrono::milliseconds(1000)));
        QTRY_COMPARE_WITH_TIMEOUT(states(subscriber, name), QStringList{"lost"}, generous);
        QVERIFY(sensor->command("silent off"));
        QTRY_COMPARE_WITH_TIMEOUT(states(subscriber, "3333333"), QStringList{"online"}, generous);
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "3333333").size() >= 1, generous);

        MqttSubscriber late("tcp://127.0.0.1:" + std::to_string(broker.port()), "late-subscriber");
        QVERIFY(late.subscribe("nimbo/+/status"));
        QTRY_COMPARE_WITH_TIMEOUT(late.messages().size(), 1, generous);
        QCOMPARE(late.messages().first().topic, QString("nimbo/3333333/status"));
        gateway->terminate();
        QCOMPARE(gatewayExit(), 0);
    }

    // On a shared serial line, units 18 and 19 answer and unit 20 is listed but absent: 20 is
    // "lost" and tried only now and then, so that its time-outs take no second of the others.
    void absentMemberLeavesTheLineItsSeconds()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        const QString line = dir.filePath("rs485");
        SimulatorProcess fleet;
        QVERIFY2(fleet.start({"--fleet", "2", "--rtu-pty", line, "--pace-rtu", "--unit", "18", "--serial", "4000018"}),
                 qPrintable(fleet.banner));
        const QString sensors = writeSensors("name,link,unit\nunit-18,rtu:" + line + ",18\nunit-19,rtu:" + line
                                             + ",19\nunit-20,rtu:" + line + ",20\n");
        constexpr int count = 13;
        // Tried every 2 s, more often than in service, so the test sees several tries.
        startGateway(broker.port(), {"--sensors", sensors, "--count", QString::number(count)},
                     retryingAfter(std::chrono::milliseconds(2000)));
        QCOMPARE(gatewayExit(), 1);  // unit 20 never answered
        for (const QString sensor : {"unit-18", "unit-19"}) {
            QTRY_COMPARE_WITH_TIMEOUT(measurementTimes(subscriber, sensor).size(), count, generous);
            const QStringList times = measurementTimes(subscriber, sensor);
            // The first rounds may still find the line's rhythm; then every second is there.
            QCOMPARE(gapOrDisorder(times.mid(2)), QString());
            QCOMPARE(times, measurementTimes(subscriber, "unit-18"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(states(subscriber, "unit-20"), QStringList({"lost", "offline"}), generous);
        QVERIFY(subscriber.messagesOn("nimbo/unit-20/status")
                    .first()
                    .json()
                    .value("error")
                    .toString()
                    .contains("timed out"));
    }

    // Buffer folder under faults
    // A buffer folder whose writes fail (here a file-size limit below one measurement, as a full
    // disk would) keeps the messages in memory instead: none is lost across an outage, the
    // gateway says so once and its status carries the count.
    void bufferFolderThatRefusesWrites()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        const int count = 8;
        gateway = std::make_unique<QProcess>();
        gateway->setChildProcessModifier([] {
            const rlimit limit{1000, 1000};  // bytes: a status fits, a measurement does not
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
        gateway->start(NIMBO_CLI_PATH, {"publish", "--broker", "127.0.0.1:" + QString::number(broker.port()), "--tcp",
                                        tcpLink(*sensor), "--name", "site-a", "--count", QString::number(count),
                                        "--client-id", "gw-full", "--buffer-dir", dir.filePath("full")});
        QVERIFY(gateway->waitForStarted(generous));
        QTRY_VERIFY_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size() >= 2, generous);
        broker.stop();
        const long long before = sensor->requestsReceived();
        QTRY_VERIFY_WITH_TIMEOUT(sensor->requestsReceived() >= before + 3 * 3, generous);
        QVERIFY(broker.start());

        QCOMPARE(gatewayExit(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(distinctCount(measurementTimes(subscriber, "site-a")), count, generous);
        QCOMPARE(gapOrDisorder(measurementTimes(subscriber, "site-a")), QString());
        const QString errors = gatewayErrors();
        QCOMPARE(errors.count("cannot write to the buffer folder"), 1);
        QVERIFY2(errors.contains("keeping unsent messages in memory"), qPrintable(errors));
        const auto counted = [&subscriber] {
            for (const ReceivedMessage& message : subscriber.messagesOn("nimbo/gateway/gw-full")) {
                if (message.json().value("buffer_refused").toInt() > 0)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(counted(), generous);
    }

    // Files of the buffer folder that cannot be read (a write cut short, a damaged file) are counted
    // and moved aside at start, not skipped without a word.
    void unreadableBufferFilesAreMovedAside()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        const QString buffer = dir.filePath("damaged");
        const QStringList arguments{"--tcp", tcpLink(*sensor), "--name",     "site-a",       "--count",
                                    "1",     "--client-id",    "gw-damaged", "--buffer-dir", buffer};
        // The folder a gateway of that client id and broker keeps its messages in.
        const QDir clientFolder(QDir(buffer).filePath("gw-damaged-127.0.0.1-" + QString::number(broker.port())));
        QVERIFY(QDir().mkpath(clientFolder.path()));
        for (const auto& [name, content] :
             {std::pair<QString, QByteArray>{"c-7.msg", {}}, {"c-8.msg", "NIMBOBF1 cut short"}}) {
            QFile file(clientFolder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        startGateway(broker.port(), arguments);
        QCOMPARE(gatewayExit(), 0);
        const QString errors = gatewayErrors();
        QVERIFY2(errors.contains("moved 2 unreadable files of the buffer folder aside"), qPrintable(errors));
        QCOMPARE(QDir(clientFolder.filePath("unreadable")).entryList(QDir::Files).size(), 2);
        QVERIFY(!clientFolder.exists("c-7.msg") && !clientFolder.exists("c-8.msg"));
        const auto counted = [&subscriber] {
            for (const ReceivedMessage& message : subscriber.messagesOn("nimbo/gateway/gw-damaged")) {
                if (message.json().value("buffer_unreadable").toInt() == 2)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(counted(), generous);
        QTRY_COMPARE_WITH_TIMEOUT(measurementTimes(subscriber, "site-a").size(), 1, generous);
    }

    // Connection failures that say what failed
    // Each way of failing to reach the broker is named, once per outage.
    void connectionFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("broker");  // plain, tls, wrong-name, closed, login
        QTest::addColumn<QString>("ca");      // ca, foreign or none
        QTest::addColumn<QString>("reason");
        QTest::newRow("not reachable") << "closed"
                                       << "none"
                                       << "broker not reachable (Connection refused)";
        QTest::newRow("CA not trusted") << "tls"
                                        << "foreign"
                                        << "TLS certificate is not trusted";
        QTest::newRow("host name") << "wrong-name"
                                   << "ca"
                                   << "certificate does not name the host 127.0.0.1";
        QTest::newRow("TLS to plain") << "plain"
                                      << "ca"
                                      << "a plain MQTT listener?";
        QTest::newRow("plain to TLS") << "tls"
                                      << "none"
                                      << "expects TLS: connect with --tls-ca";
        QTest::newRow("login refused") << "login"
                                       << "none"
                                       << "login refused";
    }
    void connectionFailureSaysWhy()
    {
        QFETCH(QString, broker);
        QFETCH(QString, ca);
        QFETCH(QString, reason);
        QTemporaryDir keys;
        const auto openssl = [&keys](const QStringList& arguments) {
            QProcess process;
            process.setWorkingDirectory(keys.path());
            process.start("openssl", arguments);
            return process.waitForFinished(generous) && process.exitCode() == 0;
        };
        const auto newCa = [&](const QString& name) {
            return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                            name + ".pem", "-days", "1", "-subj", "/CN=" + name});
        };
        QVERIFY(newCa("ca") && newCa("foreign"));
        QFile extensions(keys.filePath("server.ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        extensions.write(broker == "wrong-name" ? "subjectAltName=DNS:elsewhere.example\n"
                                                : "subjectAltName=IP:127.0.0.1\n");
        extensions.close();
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                         "/CN=server"}));
        QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                         "-out", "server.pem", "-days", "1", "-extfile", "server.ext"}));

        MqttBroker mosquitto;
        mosquitto.useTls({keys.filePath("ca.pem"), keys.filePath("server.pem"), keys.filePath("server.key")});
        if (broker == "login") {
            QFile passwords(keys.filePath("passwords"));
            QVERIFY(passwords.open(QIODevice::WriteOnly));  // nobody may log in
            passwords.close();
            mosquitto.requireLogin(passwords.fileName());
        }
        if (broker != "closed")
            QVERIFY2(mosquitto.start(), qPrintable(mosquitto.log()));
        const int port = broker == "plain" || broker == "login" ? mosquitto.port()
                         : broker == "closed"                   ? freeLoopbackPort()
                                                                : mosquitto.tlsPort();
        QStringList arguments{"--tcp", "127.0.0.1:1", "--name", "site-a"};
        if (ca != "none")
            arguments << "--tls-ca" << keys.filePath(ca + ".pem");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (broker == "login") {
            arguments << "--username"
                      << "gateway-user";
            environment.insert("NIMBO_MQTT_PASSWORD", "wrong");
        }
        startGateway(port, arguments, environment);
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += gatewayErrors()).contains("cannot connect to the broker"), generous);
        QVERIFY2(errors.contains(reason), qPrintable(errors));
        QCOMPARE(errors.count("cannot connect to the broker"), 1);
    }

    // A --tls-ca file without a PEM certificate trusts nothing: refused at start.
    void caFileWithoutCertificateExitsTwo()
    {
        const QString notPem = writeSensors("not a certificate\n");
        startGateway(freeLoopbackPort(), {"--tcp", "127.0.0.1:1", "--tls-ca", notPem});
        QCOMPARE(gatewayExit(), 2);
        QVERIFY2(gatewayErrors().contains("holds no PEM certificate"), "");
    }

    // Two gateways started with one client id take the broker's session from each other at every
    // reconnection: both say so, rather than only "lost the broker" again and again.
    void sharedClientIdIsReported()
    {
        BrokerAndSubscriber mqtt;
        QVERIFY(mqtt.start());
        auto& [broker, subscriber] = mqtt;
        auto sensor = startSensor(1111111);
        QVERIFY(sensor);
        startGateway(broker.port(), {"--tcp", tcpLink(*sensor), "--name", "site-a", "--client-id", "same"});
        QTRY_VERIFY_WITH_TIMEOUT(!measurementTimes(subscriber, "site-a").isEmpty(), generous);
        QProcess second;
        second.start(NIMBO_CLI_PATH, {"publish", "--broker", "127.0.0.1:" + QString::number(broker.port()), "--tcp",
                                      tcpLink(*sensor), "--name", "site-b", "--client-id", "same"});
        QVERIFY(second.waitForStarted(generous));
        const QString takeOver = "another client with the client id same";
        QString firstErrors;
        QString secondErrors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (firstErrors += gatewayErrors()).contains(takeOver)
                && (secondErrors += QString::fromUtf8(second.readAllStandardError())).contains(takeOver),
            2 * generous);
        second.terminate();
        QVERIFY(second.waitForFinished(generous));
    }
};

QTEST_GUILESS_MAIN(TestGateway)
#include "test_gateway.moc"
