// The publish command's options, its sensors file and the poll grid's times, as tables.
#include "PollGrid.h"
#include "PublishOptions.h"
#include "SensorList.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono;

class TestPublishOptions : public QObject {
    Q_OBJECT
private slots:
    void sensorsFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("links");  // distinct link keys
        QTest::newRow("tcp and rtu") << "name,link,unit\nsite-a,tcp:10.0.0.5:502,18\nsite-b,rtu:/dev/ttyUSB0,18\n"
                                     << "" << 2 << 2;
        QTest::newRow("crlf, no final break") << "name,link,unit\r\nsite-a,tcp:10.0.0.5,18\r\nsite-b,tcp:10.0.0.6,1"
                                              << "" << 2 << 2;
        QTest::newRow("one serial line, two units")
            << "name,link,unit\na,rtu:/dev/ttyUSB0,1\nb,rtu:/dev/ttyUSB0,2\nc,tcp:[::1]:1502,3\n" << "" << 3 << 2;
        QTest::newRow("wrong header") << "name,unit,link\na,tcp:h,1\n" << "line 1: " << 0 << 0;
        QTest::newRow("empty file") << "" << "line 1: " << 0 << 0;
        QTest::newRow("header only") << "name,link,unit\n" << "line 2: " << 0 << 0;
        QTest::newRow("missing field") << "name,link,unit\na,tcp:h,1\nb,tcp:h\n" << "line 3: " << 0 << 0;
        QTest::newRow("empty unit") << "name,link,unit\na,tcp:h,\n" << "line 2: " << 0 << 0;
        QTest::newRow("empty name") << "name,link,unit\n,tcp:h,1\n" << "line 2: " << 0 << 0;
        QTest::newRow("extra field") << "name,link,unit\na,tcp:h,1,x\n" << "line 2: " << 0 << 0;
        QTest::newRow("unknown link kind") << "name,link,unit\na,udp:h,1\n" << "line 2: bad link" << 0 << 0;
        QTest::newRow("bad port") << "name,link,unit\na,tcp:h:70000,1\n" << "line 2: bad link" << 0 << 0;
        QTest::newRow("empty device") << "name,link,unit\na,rtu: ,1\n" << "line 2: bad link" << 0 << 0;
        QTest::newRow("unit too large") << "name,link,unit\na,tcp:h,256\n" << "line 2: bad unit" << 0 << 0;
        QTest::newRow("unit not a number") << "name,link,unit\na,tcp:h,x\n" << "line 2: bad unit" << 0 << 0;
        QTest::newRow("slash in name") << "name,link,unit\na/b,tcp:h,1\n" << "line 2: " << 0 << 0;
        QTest::newRow("wildcard in name") << "name,link,unit\na+,tcp:h,1\n" << "line 2: " << 0 << 0;
        QTest::newRow("name twice") << "name,link,unit\na,tcp:h,1\nb,tcp:h,2\na,tcp:i,1\n"
                                    << "line 4: the name a is already on line 2" << 0 << 0;
        QTest::newRow("address twice") << "name,link,unit\na,tcp:h:502,1\nb,tcp:h,1\n"
                                       << "line 3: the same link and unit are already on line 2" << 0 << 0;
    }
    void sensorsFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(int, sensors);
        QFETCH(int, links);
        QString reason;
        const auto parsed = SensorList::parse(text, &reason);
        if (!error.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(reason.startsWith(error), qPrintable(reason));
            return;
        }
        QVERIFY2(parsed, qPrintable(reason));
        QCOMPARE(int(parsed->size()), sensors);
        QSet<QString> keys;
        for (const SensorEntry& sensor : *parsed)
            keys.insert(sensor.linkKey());
        QCOMPARE(int(keys.size()), links);
    }

    void sensorsFileFields()
    {
        const auto parsed = SensorList::parse("name,link,unit\nsite-a,tcp:10.0.0.5:1502,18\nsite-b,rtu:/dev/ttyUSB0,7\n", nullptr);
        QVERIFY(parsed);
        const SensorEntry& a = (*parsed)[0];
        const SensorEntry& b = (*parsed)[1];
        QCOMPARE(a.name, QString("site-a"));
        QVERIFY(a.link.useTcp());
        QCOMPARE(a.link.host(), QString("10.0.0.5"));
        QCOMPARE(a.link.tcpPort(), QString("1502"));
        QCOMPARE(a.link.unit(), 18);
        QCOMPARE(b.name, QString("site-b"));
        QCOMPARE(b.link.type(), LinkArguments::Type::Rtu);
        QCOMPARE(b.link.device(), QString("/dev/ttyUSB0"));
        QCOMPARE(b.link.unit(), 7);
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");  // start of the reason; empty: accepted
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("qos");
        const QStringList base{"publish", "--broker", "mq.example", "--tcp", "10.0.0.5"};
        QTest::newRow("defaults") << base << "" << "tcp://mq.example:1883" << 1;
        QTest::newRow("broker port") << QStringList{"publish", "--broker", "mq:1884", "--rtu", "/dev/ttyUSB0"} << ""
                                     << "tcp://mq:1884" << 1;
        QTest::newRow("tls default port") << base + QStringList{"--tls-ca", "ca.pem"} << "" << "ssl://mq.example:8883" << 1;
        QTest::newRow("ipv6 broker") << QStringList{"publish", "--broker", "[::1]:1999", "--tcp", "h"} << ""
                                     << "tcp://[::1]:1999" << 1;
        QTest::newRow("qos 0") << base + QStringList{"--qos", "0"} << "" << "tcp://mq.example:1883" << 0;
        QTest::newRow("qos 2") << base + QStringList{"--qos", "2"} << "bad value for --qos" << "" << 0;
        QTest::newRow("no broker") << QStringList{"publish", "--tcp", "h"} << "give the broker" << "" << 0;
        QTest::newRow("no sensor") << QStringList{"publish", "--broker", "b"} << "give either" << "" << 0;
        QTest::newRow("sensor and file") << base + QStringList{"--sensors", "f.csv"} << "give either" << "" << 0;
        QTest::newRow("two links") << base + QStringList{"--rtu", "/dev/ttyS0"} << "give only one" << "" << 0;
        QTest::newRow("password option") << base + QStringList{"--password", "x"} << "unknown argument --password"
                                         << "" << 0;
        QTest::newRow("missing value") << base + QStringList{"--count"} << "--count needs a value" << "" << 0;
        QTest::newRow("count zero") << base + QStringList{"--count", "0"} << "bad value for --count" << "" << 0;
        QTest::newRow("buffer-max zero") << base + QStringList{"--buffer-max", "0"} << "bad value for --buffer-max"
                                         << "" << 0;
        QTest::newRow("topic wildcard") << base + QStringList{"--topic", "a/#"} << "bad value for --topic" << "" << 0;
        QTest::newRow("name with slash") << base + QStringList{"--name", "a/b"} << "bad value for --name" << "" << 0;
        QTest::newRow("option twice") << base + QStringList{"--qos", "1", "--qos", "0"} << "--qos given twice" << ""
                                      << 0;
        QTest::newRow("missing sensors file") << QStringList{"publish", "--broker", "b", "--sensors", "/nonexistent.csv"}
                                              << "cannot read the sensors file" << "" << 0;
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, uri);
        QFETCH(int, qos);
        QString reason;
        const auto options = PublishOptions::parse(arguments, &reason);
        if (!error.isEmpty()) {
            QVERIFY(!options);
            QVERIFY2(reason.startsWith(error), qPrintable(reason));
            return;
        }
        QVERIFY2(options, qPrintable(reason));
        QCOMPARE(QString::fromStdString(options->serverUri()), uri);
        QCOMPARE(options->qos, qos);
        QCOMPARE(options->topic, QString("nimbo"));
        QVERIFY(options->clientId.startsWith("nimbo-"));
        QCOMPARE(options->bufferMegabytes, 1024);
        QCOMPARE(int(options->sensors.size()), 1);
    }

    // A bad line of the file names its line through the options too.
    void optionsReadTheSensorsFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("sensors.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,link,unit\na,tcp:127.0.0.1:1502,18\nb,tcp:127.0.0.1:1503\n");
        file.close();
        QString reason;
        QVERIFY(!PublishOptions::parse({"publish", "--broker", "b", "--sensors", file.fileName()}, &reason));
        QVERIFY2(reason.contains("line 3: "), qPrintable(reason));
    }

    void gridPoints_data()
    {
        QTest::addColumn<qint64>("wallMilliseconds");  // since the epoch, at the monotonic zero
        QTest::addColumn<qint64>("firstPointMilliseconds");  // monotonic time of point 0
        QTest::addColumn<QString>("firstSecond");
        // 2026-12-15T20:14:03Z is 1797365643 s since the epoch.
        QTest::newRow("start of a second") << 1797365643000LL << 500LL << "2026-12-15T20:14:03Z";
        QTest::newRow("before the middle") << 1797365643200LL << 300LL << "2026-12-15T20:14:03Z";
        QTest::newRow("at the middle") << 1797365643500LL << 1000LL << "2026-12-15T20:14:04Z";
        QTest::newRow("after the middle") << 1797365643900LL << 600LL << "2026-12-15T20:14:04Z";
    }
    void gridPoints()
    {
        QFETCH(qint64, wallMilliseconds);
        QFETCH(qint64, firstPointMilliseconds);
        QFETCH(QString, firstSecond);
        const PollGrid::Clock::time_point monotonicZero{};
        const PollGrid grid = PollGrid::alignedToMidSecond(
            monotonicZero, PollGrid::WallClock::time_point(milliseconds(wallMilliseconds)));
        QCOMPARE(duration_cast<milliseconds>(grid.point(0) - monotonicZero).count(), firstPointMilliseconds);
        QCOMPARE(duration_cast<milliseconds>(grid.point(3) - grid.point(2)).count(), 1000);
        QCOMPARE(grid.secondText(0), firstSecond);
        QCOMPARE(grid.second(59) - grid.second(0), 59);
    }

    // After a round, the next point to poll: the following one, unless a later point has passed
    // as well (a line too slow for its sensors), when the seconds missed are skipped.
    void nextPoint_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("endMilliseconds");  // the round's end, after point 0
        QTest::addColumn<qint64>("next");
        QTest::newRow("round within its period") << 4LL << 4300LL << 5LL;
        QTest::newRow("next point just reached") << 4LL << 5000LL << 5LL;
        QTest::newRow("overran into the next period") << 4LL << 5400LL << 5LL;
        QTest::newRow("overran past the point after") << 4LL << 6100LL << 6LL;
        QTest::newRow("stalled for seconds") << 4LL << 9700LL << 9LL;
        QTest::newRow("clock before the grid") << 0LL << -200LL << 1LL;
    }
    void nextPoint()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, endMilliseconds);
        QFETCH(qint64, next);
        const PollGrid grid = PollGrid::alignedToMidSecond(
            PollGrid::Clock::time_point(hours(1)), PollGrid::WallClock::time_point(milliseconds(1797365643000LL)));
        QCOMPARE(grid.nextIndex(done, grid.point(0) + milliseconds(endMilliseconds)), next);
    }
};

QTEST_GUILESS_MAIN(TestPublishOptions)
#include "test_publish_options.moc"
