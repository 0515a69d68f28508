// The link options that nimbo and nimbo-cli share: which forms are taken and what they give.
#include "LinkArguments.h"

#include <QtTest>

class TestLinkArguments : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");  // LinkArguments::Type
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("where");
        const int none = int(LinkArguments::Type::None);
        const int tcp = int(LinkArguments::Type::Tcp);
        const int rtu = int(LinkArguments::Type::Rtu);

        QTest::newRow("nothing") << QStringList{} << true << none << ""
                                 << "502"
                                 << "" << 18 << ":502";
        QTest::newRow("host alone") << QStringList{"--tcp", "sensor.local"} << true << tcp << "sensor.local"
                                    << "502"
                                    << "" << 18 << "sensor.local:502";
        QTest::newRow("host and port") << QStringList{"--tcp", "127.0.0.1:1502", "--unit", "18"} << true << tcp
                                       << "127.0.0.1"
                                       << "1502"
                                       << "" << 18 << "127.0.0.1:1502";
        QTest::newRow("port 1") << QStringList{"--tcp", "h:1"} << true << tcp << "h"
                                << "1"
                                << "" << 18 << "h:1";
        QTest::newRow("port 65535") << QStringList{"--tcp", "h:65535"} << true << tcp << "h"
                                    << "65535"
                                    << "" << 18 << "h:65535";
        QTest::newRow("leading zero") << QStringList{"--tcp", "h:0502"} << true << tcp << "h"
                                      << "502"
                                      << "" << 18 << "h:502";
        QTest::newRow("IPv6 with port") << QStringList{"--tcp", "[::1]:1502"} << true << tcp << "::1"
                                        << "1502"
                                        << "" << 18 << "[::1]:1502";
        QTest::newRow("IPv6 in brackets") << QStringList{"--tcp", "[fe80::1]"} << true << tcp << "fe80::1"
                                          << "502"
                                          << "" << 18 << "[fe80::1]:502";
        QTest::newRow("IPv6 bare") << QStringList{"--tcp", "2001:db8::7"} << true << tcp << "2001:db8::7"
                                   << "502"
                                   << "" << 18 << "[2001:db8::7]:502";
        QTest::newRow("serial device") << QStringList{"--rtu", "/dev/ttyUSB0", "--unit", "7"} << true << rtu << ""
                                       << "502"
                                       << "/dev/ttyUSB0" << 7 << "/dev/ttyUSB0";
        QTest::newRow("unit first") << QStringList{"--unit", "5", "--rtu", "COM3"} << true << rtu << ""
                                    << "502"
                                    << "COM3" << 5 << "COM3";
        QTest::newRow("unit 0") << QStringList{"--unit", "0"} << true << none << ""
                                << "502"
                                << "" << 0 << ":502";
        QTest::newRow("unit 255") << QStringList{"--tcp", "h", "--unit", "255"} << true << tcp << "h"
                                  << "502"
                                  << "" << 255 << "h:502";

        const auto invalid = [](const char* name, const QStringList& arguments) {
            QTest::newRow(name) << arguments << false << 0 << ""
                                << ""
                                << "" << 0 << "";
        };
        invalid("port 0", {"--tcp", "h:0"});
        invalid("port 65536", {"--tcp", "h:65536"});
        invalid("port empty", {"--tcp", "h:"});
        invalid("port text", {"--tcp", "h:modbus"});
        invalid("port signed", {"--tcp", "h:+502"});
        invalid("port with blank", {"--tcp", "h: 502"});
        invalid("host empty", {"--tcp", ":502"});
        invalid("value empty", {"--tcp", ""});
        invalid("host with blank", {"--tcp", "my host:502"});
        invalid("IPv6 unclosed", {"--tcp", "[::1:502"});
        invalid("IPv6 empty brackets", {"--tcp", "[]:502"});
        invalid("IPv6 junk after bracket", {"--tcp", "[::1]1502"});
        invalid("IPv6 port 0", {"--tcp", "[::1]:0"});
        invalid("device empty", {"--rtu", ""});
        invalid("device blank", {"--rtu", "  "});
        invalid("unit 256", {"--unit", "256"});
        invalid("unit -1", {"--unit", "-1"});
        invalid("unit empty", {"--unit", ""});
        invalid("unit text", {"--unit", "18a"});
        invalid("unit twice", {"--unit", "1", "--unit", "2"});
        invalid("tcp and rtu", {"--tcp", "h", "--rtu", "/dev/ttyS0"});
        invalid("rtu and tcp", {"--rtu", "/dev/ttyS0", "--tcp", "h"});
        invalid("tcp twice", {"--tcp", "a", "--tcp", "b"});
        invalid("password option", {"--password", "LEVEL5"});
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        LinkArguments link;
        QString error;
        bool ok = true;
        for (qsizetype i = 0; ok && i + 1 < arguments.size(); i += 2)
            ok = link.take(arguments[i], arguments[i + 1], &error);
        QCOMPARE(ok, valid);
        if (!valid) {
            // The reason names the option that was refused.
            QVERIFY2(error.contains("--"), qPrintable(error));
            return;
        }
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(int, unit);
        QFETCH(QString, where);
        QCOMPARE(int(link.type()), type);
        QCOMPARE(link.host(), host);
        QCOMPARE(link.tcpPort(), port);
        QCOMPARE(link.device(), device);
        QCOMPARE(link.unit(), unit);
        QCOMPARE(link.unitGiven(), arguments.contains("--unit"));
        if (link.type() != LinkArguments::Type::None)
            QCOMPARE(link.where(), where);
    }

    // A refused value leaves what was taken before as it was.
    void refusedValueChangesNothing()
    {
        LinkArguments link;
        QString error;
        QVERIFY(link.take("--tcp", "10.0.0.2:1502", &error));
        QVERIFY(!link.take("--rtu", "/dev/ttyS0", &error));
        QVERIFY(!link.take("--unit", "300", &error));
        QCOMPARE(link.where(), QString("10.0.0.2:1502"));
        QCOMPARE(link.unit(), LinkArguments::defaultUnit);
        QVERIFY(!link.unitGiven());
    }

    void onlyTheLinkOptionsAreOptions()
    {
        for (const char* option : {"--tcp", "--rtu", "--unit"})
            QVERIFY(LinkArguments::isOption(option));
        for (const char* other : {"--password", "--count", "--tcp=h", "tcp", ""})
            QVERIFY2(!LinkArguments::isOption(other), other);
    }
};

QTEST_GUILESS_MAIN(TestLinkArguments)
#include "test_link_arguments.moc"
