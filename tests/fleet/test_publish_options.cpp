// The publish command's options, its sensors file and the poll grid's times, as tables.
#include "PollGrid.h"
#include "PublishOptions.h"
#include "SensorList.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono;

// Runs the sensor list parser, the option parser and the poll grid on fixed input, with no broker,
// device or wait on a clock. QtTest calls a slot named with _data first and then runs its partner
// once for each row, which fetches the columns by name and type. In the parser tables an expected
// error means that the result must be empty and the reason must begin with that text; without one
// the parsed values are compared. Slots without a table check single fields, or write a temporary
// sensors file and parse it through the options. The grid slots pass in their own times, so
// results do not depend on when they run.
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
        // The carriage return must not stick to the last field, or "18\r" would fail as a unit.
        // The last line counts although no break ends it.
        QTest::newRow("crlf, no final break") << "name,link,unit\r\nsite-a,tcp:10.0.0.5,18\r\nsite-b,tcp:10.0.0.6,1"
                                              << "" << 2 << 2;
        // Sensors a and b share one serial device at different units, so three sensors make two
        // link keys. The brackets keep the colons of ::1 apart from the one before the port.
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
        // Ports are 16-bit numbers, so 70000 is past the highest, 65535.
        QTest::newRow("bad port") << "name,link,unit\na,tcp:h:70000,1\n" << "line 2: bad link" << 0 << 0;
        // A device of blanks counts as no device, so the link is refused although there is text
        // after the colon.
        QTest::newRow("empty device") << "name,link,unit\na,rtu: ,1\n" << "line 2: bad link" << 0 << 0;
        QTest::newRow("unit too large") << "name,link,unit\na,tcp:h,256\n" << "line 2: bad unit" << 0 << 0;
        QTest::newRow("unit not a number") << "name,link,unit\na,tcp:h,x\n" << "line 2: bad unit" << 0 << 0;
        QTest::newRow("slash in name") << "name,link,unit\na/b,tcp:h,1\n" << "line 2: " << 0 << 0;
        QTest::newRow("wildcard in name") << "name,link,unit\na+,tcp:h,1\n" << "line 2: " << 0 << 0;
        // The two lines named a differ in host, so the name alone is what clashes. Names have to
        // be unique across links, and the reason gives both lines.
        QTest::newRow("name twice") << "name,link,unit\na,tcp:h,1\nb,tcp:h,2\na,tcp:i,1\n"
                                    << "line 4: the name a is already on line 2" << 0 << 0;
        // The first line writes port 502 and the second leaves it out. They clash because the
        // default port is filled in before addresses are compared; comparing the raw text would
        // miss it.
        QTest::newRow("address twice") << "name,link,unit\na,tcp:h:502,1\nb,tcp:h,1\n"
                                       << "line 3: the same link and unit are already on line 2" << 0 << 0;
        // Blank lines an editor leaves at the end are no sensors; one among them still is an error.
        QTest::newRow("blank last lines") << "name,link,unit\na,tcp:h,1\n\n  \n\r\n"
                                          << "" << 1 << 1;
        QTest::newRow("blank line among sensors") << "name,link,unit\na,tcp:h,1\n\nb,tcp:i,1\n"
                                                  << "line 3: give three fields" << 0 << 0;
        // CSV quoting, the same for every field.
        QTest::newRow("quoted fields") << "\"name\",\"link\",\"unit\"\n\"a\", \"tcp:h:502\" ,\"18\"\n"
                                       << "" << 1 << 1;
        // The column is where the quote opened, not where the line ran out.
        QTest::newRow("unclosed quote") << "name,link,unit\n\"a,tcp:h,1\n"
                                        << "line 2: a quote opened that does not close at column 1" << 0 << 0;
        QTest::newRow("quote inside a field") << "name,link,unit\na\"b,tcp:h,1\n"
                                              << "line 2: a quote inside an unquoted field" << 0 << 0;
        QTest::newRow("text after a quote") << "name,link,unit\n\"a\"b,tcp:h,1\n"
                                            << "line 2: text after a closing quote" << 0 << 0;
        // Quoting does not turn an empty field into a given one: "" is refused like a field with
        // nothing in it.
        QTest::newRow("quoted empty name") << "name,link,unit\n\"\",tcp:h,1\n"
                                           << "line 2: every field is required" << 0 << 0;
        // Names: at most 64 characters (not bytes), printable, not the gateways' own level.
        QTest::newRow("64 characters") << "name,link,unit\n" + QString(64, QChar(0xE9)) + ",tcp:h,1\n"
                                       << "" << 1 << 1;
        // Each of these characters is a surrogate pair in a QString and four bytes in UTF-8, so
        // the name has 128 UTF-16 units and 256 bytes. It passes because the limit counts code
        // points.
        QTest::newRow("64 characters beyond the BMP")
            << "name,link,unit\n" + QString::fromUcs4(std::u32string(64, U'\U0001F525').c_str()) + ",tcp:h,1\n"
            << "" << 1 << 1;
        QTest::newRow("65 characters") << "name,link,unit\n" + QString(65, 'x') + ",tcp:h,1\n"
                                       << "line 2: the name has 65 characters, at most 64" << 0 << 0;
        // MQTT puts a topic's length in 16 bits. With "nimbo/" in front this name already reaches
        // 6 + 65530 = 65536, one past the largest length, so a bare 16-bit count would wrap to 0.
        // The name limit refuses it first, with its real length.
        QTest::newRow("topic-wrapping name") << "name,link,unit\n" + QString(65530, 'v') + ",tcp:h,1\n"
                                             << "line 2: the name has 65530 characters, at most 64" << 0 << 0;
        // The gateway's own status lies under PREFIX/gateway/CLIENT_ID, so a sensor of this name
        // would share that level.
        QTest::newRow("named gateway") << "name,link,unit\ngateway,tcp:h,1\n"
                                       << "line 2: the name gateway is the level" << 0 << 0;
        // Columns count in the line as written, quote included: the quote is 1, a is 2 and the
        // hidden character is 3.
        QTest::newRow("zero-width space")
            << QString("name,link,unit\n\"a%1b\",tcp:h,1\n").arg(QChar(0x200B))
            << "line 2: the name holds U+200B (an invisible format character) at column 3" << 0 << 0;
        QTest::newRow("line separator") << QString("name,link,unit\nab%1,tcp:h,1\n").arg(QChar(0x2028))
                                        << "line 2: the name holds U+2028 (a line separator) at column 3" << 0 << 0;
        QTest::newRow("paragraph separator")
            << QString("name,link,unit\n%1a,tcp:h,1\n").arg(QChar(0x2029))
            << "line 2: the name holds U+2029 (a paragraph separator) at column 1" << 0 << 0;
        // The C++ hex escape stops at the bracket, which is no hex digit, so the name holds the
        // escape character itself followed by plain text.
        QTest::newRow("escape character")
            << "name,link,unit\na\x1b[2Jb,tcp:h,1\n"
            << "line 2: the name holds U+001B (a control character) at column 2" << 0 << 0;
        QTest::newRow("unassigned code point")
            << QString("name,link,unit\na%1,tcp:h,1\n").arg(QChar(0x0378))
            << "line 2: the name holds U+0378 (a code point Unicode does not assign)" << 0 << 0;
        // The character before the slash takes two UTF-16 units but one column, so the slash is at
        // column 2 and not 3.
        QTest::newRow("column after a pair") << "name,link,unit\n" + QString::fromUcs4(U"\U0001F525") + "/,tcp:h,1\n"
                                             << "line 2: the name \U0001F525/ holds / at column 2" << 0 << 0;
        // Units: 1-247 on a serial line, where 0 is the broadcast and 248-255 are reserved.
        QTest::newRow("serial units 1 and 247") << "name,link,unit\na,rtu:/dev/ttyS0,1\nb,rtu:/dev/ttyS0,247\n"
                                                << "" << 2 << 1;
        // Both lines have the link tcp:h and differ in unit, hence two sensors and one link key.
        // The serial rows below refuse 0, so the range depends on the kind of link.
        QTest::newRow("tcp units 0 and 255") << "name,link,unit\na,tcp:h,0\nb,tcp:h,255\n"
                                             << "" << 2 << 1;
        QTest::newRow("serial unit 0") << "name,link,unit\na,rtu:/dev/ttyS0,0\n"
                                       << "line 2: bad unit 0 (1-247 on a serial line)" << 0 << 0;
        QTest::newRow("serial unit 248") << "name,link,unit\na,rtu:/dev/ttyS0,248\n"
                                         << "line 2: bad unit 248 (1-247 on a serial line)" << 0 << 0;
        // 300 does not fit in a byte either, yet the reason still names the serial range, as it
        // does for 248.
        QTest::newRow("serial unit 300") << "name,link,unit\na,rtu:/dev/ttyS0,300\n"
                                         << "line 2: bad unit 300 (1-247 on a serial line)" << 0 << 0;
    }
    void sensorsFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(int, sensors);
        QFETCH(int, links);
        QString reason;
        // Going through bytes takes the same entry as the encoding table below, so these rows
        // cover decoding as well as parsing.
        const auto parsed = SensorList::parseBytes(text.toUtf8(), &reason);
        if (!error.isEmpty()) {
            QVERIFY(!parsed);
            // Comparing the start lets a row stop early, before wording it does not care about. On
            // failure the real reason is printed.
            QVERIFY2(reason.startsWith(error), qPrintable(reason));
            return;
        }
        // QVERIFY2 returns from the slot when it fails, so the result is not dereferenced below
        // when there is none.
        QVERIFY2(parsed, qPrintable(reason));
        QCOMPARE(int(parsed->size()), sensors);
        // The set folds sensors with the same link key together. For the row with two units on one
        // serial device, three sensors leave two keys.
        QSet<QString> keys;
        for (const SensorEntry& sensor : *parsed)
            keys.insert(sensor.linkKey());
        QCOMPARE(int(keys.size()), links);
    }

    void sensorsFileFields()
    {
        // Passing a null reason is allowed: a caller that does not want the text can leave it out.
        const auto parsed = SensorList::parse("name,link,unit\nsite-a,tcp:10.0.0.5:1502,18\nsite-b,rtu:/dev/ttyUSB0,7\n", nullptr);
        QVERIFY(parsed);
        // These references point into the parsed list, so it has to outlive them.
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

    // The file's bytes are UTF-8 or refused, naming the first byte that is not, with its line and
    // column; none is replaced unseen.
    void sensorsFileEncoding_data()
    {
        // The input is a byte array because a QString could not carry bytes that are not valid
        // UTF-8 through to the parser.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");  // empty: accepted
        // The mark must be taken off before the header is compared, or the first column would not
        // read as name.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFname,link,unit\nK\xC3\xB6ln,tcp:h,1\n") << "";
        QTest::newRow("latin-1") << QByteArray("name,link,unit\nK\xF6ln,tcp:h,1\n")
                                 << "line 2: the byte 0xF6 at column 2 is not UTF-8 text";
        // The first two bytes form one character at column 1. The next byte opens another pair,
        // but a bracket follows instead of a continuation byte, so the error is at column 2
        // although it is the third byte.
        QTest::newRow("after a two-byte character")
            << QByteArray("name,link,unit\n\xC3\xA9\xC3(,tcp:h,1\n") << "line 2: the byte 0xC3 at column 2";
        // Decoded loosely, C0 AF gives a slash, which a name may not hold. Refusing the long form
        // keeps it from slipping in behind the check on names.
        QTest::newRow("overlong slash") << QByteArray("name,link,unit\na\xC0\xAF,tcp:h,1\n")
                                        << "line 2: the byte 0xC0 at column 2";
        // ED A0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow on
        // its own.
        QTest::newRow("encoded surrogate")
            << QByteArray("name,link,unit\n\xED\xA0\x80,tcp:h,1\n") << "line 2: the byte 0xED at column 1";
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("name,link,unit\n\xF4\x90\x80\x80,tcp:h,1\n")
                                         << "line 2: the byte 0xF4 at column 1";
        // E2 82 begins a three-byte character that the end of the file cuts off. "b,tcp:i,1" takes
        // nine columns, so the first byte of the remainder is at 10.
        QTest::newRow("cut at the end") << QByteArray("name,link,unit\na,tcp:h,1\nb,tcp:i,1\xE2\x82")
                                        << "line 3: the byte 0xE2 at column 10";
        // The byte order mark takes up no column: n is 1, a is 2 and the bad byte is 3.
        QTest::newRow("after a byte order mark")
            << QByteArray("\xEF\xBB\xBFna\xFFme,link,unit\n") << "line 1: the byte 0xFF at column 3";
    }
    void sensorsFileEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString reason;
        const auto parsed = SensorList::parseBytes(bytes, &reason);
        if (!error.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(reason.startsWith(error), qPrintable(reason));
            return;
        }
        QVERIFY2(parsed, qPrintable(reason));
        // The name is compared for every accepted row, so a new accepted row needs the same first
        // sensor, or a column of its own for the name.
        QCOMPARE(parsed->front().name, QString::fromUtf8("K\xC3\xB6ln"));
    }

    // Quotes are CSV quoting for every field: taken off, "" inside is one quote, commas kept.
    void sensorsFileQuoting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkKey");
        QTest::addColumn<int>("unit");
        QTest::newRow("plain") << "site-a,tcp:h:1502,18"
                               << "site-a"
                               << "tcp:h:1502" << 18;
        QTest::newRow("all quoted") << "\"site-a\",\"tcp:h:1502\",\"18\""
                                    << "site-a"
                                    << "tcp:h:1502" << 18;
        // Inside the quotes the comma belongs to the name and each doubled quote becomes one,
        // which leaves hall 3, "north".
        QTest::newRow("comma and quote in a name") << "\"hall 3, \"\"north\"\"\",rtu:/dev/ttyS0,7"
                                                   << "hall 3, \"north\""
                                                   << "rtu:/dev/ttyS0" << 7;
        // Blanks and tabs go on both sides of the quotes and inside them too, so " a " becomes a.
        // The link has no port, and its key shows the default: tcp:h becomes tcp:h:502.
        QTest::newRow("blanks around quotes") << "  \" a \" ,\ttcp:h\t, 9 "
                                              << "a"
                                              << "tcp:h:502" << 9;
    }
    void sensorsFileQuoting()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, linkKey);
        QFETCH(int, unit);
        QString reason;
        const auto parsed = SensorList::parse("name,link,unit\n" + line + "\n", &reason);
        QVERIFY2(parsed, qPrintable(reason));
        QCOMPARE(parsed->front().name, name);
        QCOMPARE(parsed->front().linkKey(), linkKey);
        QCOMPARE(parsed->front().link.unit(), unit);
        QCOMPARE(parsed->front().line, 2);
    }

    // For refused rows the uri and qos columns are fillers, since the test returns before
    // comparing them.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");  // start of the reason; empty: accepted
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("qos");
        // The smallest accepted command: a broker and one sensor. Because it already has --tcp,
        // adding --rtu or --sensors to it makes a conflict.
        const QStringList base{"publish", "--broker", "mq.example", "--tcp", "10.0.0.5"};
        QTest::newRow("defaults") << base << "" << "tcp://mq.example:1883" << 1;
        QTest::newRow("broker port") << QStringList{"publish", "--broker", "mq:1884", "--rtu", "/dev/ttyUSB0"} << ""
                                     << "tcp://mq:1884" << 1;
        // A CA file changes both parts of the address: the scheme becomes ssl and the default port
        // 8883 instead of 1883.
        QTest::newRow("tls default port") << base + QStringList{"--tls-ca", "ca.pem"} << "" << "ssl://mq.example:8883" << 1;
        // The brackets stay in the URI; without them the last colon could not be told from those
        // of the address.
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
        // Names and ids that would steer topics, or that no one could read.
        QTest::newRow("name of 65 characters") << base + QStringList{"--name", QString(65, 'x')}
                                               << "bad value for --name: the name has 65 characters, at most 64"
                                               << "" << 0;
        QTest::newRow("named gateway") << base + QStringList{"--name", "gateway"}
                                       << "bad value for --name: the name gateway is the level"
                                       << "" << 0;
        QTest::newRow("zero-width space in a name")
            << base + QStringList{"--name", QString("a%1").arg(QChar(0x200B))}
            << "bad value for --name: the name holds U+200B (an invisible format character) at character 2"
            << "" << 0;
        // The option is stricter than the file: a blank at the end of a file's field is trimmed,
        // while here it is refused and the reason quotes the name to make the blank visible.
        QTest::newRow("blank at a name's end")
            << base + QStringList{"--name", "a "} << "bad value for --name: the name \"a \" begins or ends"
            << "" << 0;
        // The client id is one level of the gateway's topic. A slash would add a level, and + and
        // # are wildcards that MQTT forbids in a topic published to.
        QTest::newRow("client id with a level")
            << base + QStringList{"--client-id", "a/b"} << "bad value for --client-id"
            << "" << 0;
        QTest::newRow("client id with #") << base + QStringList{"--client-id", "x/#"} << "bad value for --client-id"
                                          << "" << 0;
        QTest::newRow("client id +") << base + QStringList{"--client-id", "+"} << "bad value for --client-id"
                                     << "" << 0;
        QTest::newRow("client id with a line break")
            << base + QStringList{"--client-id", "gw\n1"}
            << "bad value for --client-id: it holds U+000A (a control character) at character 3"
            << "" << 0;
        QTest::newRow("prefix with a line separator")
            << base + QStringList{"--topic", QString("a%1b").arg(QChar(0x2028))}
            << "bad value for --topic: it holds U+2028 (a line separator) at character 2"
            << "" << 0;
        // Every topic within MQTT's 65535 bytes; an unnamed sensor keeps room for a 64-byte name.
        QTest::newRow("prefix too long for a name")
            << base + QStringList{"--name", "n", "--client-id", "gw", "--topic", QString(65522, 'p')}
            << "the sensor's topics with the prefix of --topic take 65536 bytes, MQTT allows at most 65535"
            << "" << 0;
        // With no name given, 64 bytes are set aside: 65459 for the prefix, a slash, 64, a slash
        // and 11 for measurement make 65536, one too many.
        QTest::newRow("prefix too long for a serial number")
            << base + QStringList{"--client-id", "gw", "--topic", QString(65459, 'p')}
            << "the sensor's topics with the prefix of --topic take 65536 bytes"
            << "" << 0;
        // The default prefix nimbo takes 5 bytes and "/gateway/" 9, so 14 + 65522 = 65536.
        QTest::newRow("client id too long") << base + QStringList{"--client-id", QString(65522, 'c')}
                                            << "the gateway's topic PREFIX/gateway/CLIENT_ID takes 65536 bytes"
                                            << "" << 0;
        // Units: 1-247 on a serial line; over TCP a gateway may answer at 0 or 255.
        QTest::newRow("serial unit 0") << QStringList{"publish", "--broker", "b", "--rtu", "/dev/ttyS0", "--unit", "0"}
                                       << "bad value for --unit: 0 (1-247 on a serial line)"
                                       << "" << 0;
        QTest::newRow("serial unit 248") << QStringList{"publish",    "--broker", "b",  "--rtu",
                                                        "/dev/ttyS0", "--unit",   "248"}
                                         << "bad value for --unit: 248 (1-247 on a serial line)"
                                         << "" << 0;
        QTest::newRow("tcp unit 0") << base + QStringList{"--unit", "0"} << ""
                                    << "tcp://mq.example:1883" << 1;
        QTest::newRow("tcp unit 255") << base + QStringList{"--unit", "255"} << ""
                                      << "tcp://mq.example:1883" << 1;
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
        // The checks from here on expect defaults. They hold because no accepted row sets the
        // topic, the client id or the buffer size, or lists sensors in a file; a row that did
        // would need its own columns.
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
        // Closing writes out what QFile still buffers, so the parser finds the whole file when it
        // opens it by name.
        file.close();
        QString reason;
        QVERIFY(!PublishOptions::parse({"publish", "--broker", "b", "--sensors", file.fileName()}, &reason));
        // The reason is searched rather than compared from its start, because the file's name
        // comes before the line.
        QVERIFY2(reason.contains("line 3: "), qPrintable(reason));
    }

    // What the options add to a file's lines: the prefix that makes a line's topics too long, and
    // the file's name before the line.
    void optionsCheckTheSensorsFileTopics()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("sensors.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,link,unit\na,tcp:127.0.0.1:1502,18\nlong-name,tcp:127.0.0.1:1503,18\n");
        file.close();
        // A fixed short client id keeps the gateway's own topic well inside the limit, so the
        // sensor's topic is the one that decides.
        const QStringList arguments{"publish", "--broker", "b", "--client-id", "gw", "--sensors", file.fileName()};
        QString reason;
        // The longest prefix that fits: 65513, a slash, 9 for long-name, a slash and 11 for
        // measurement make exactly 65535.
        QVERIFY2(PublishOptions::parse(arguments + QStringList{"--topic", QString(65513, 'p')}, &reason),
                 qPrintable(reason));
        QVERIFY(!PublishOptions::parse(arguments + QStringList{"--topic", QString(65514, 'p')}, &reason));
        QCOMPARE(reason, file.fileName()
                             + ", line 3: the sensor's topics with the prefix of --topic take 65536 bytes, MQTT "
                               "allows at most 65535");

        // An unnamed sensor's status goes under its link until its serial number is known; a long
        // device path takes more than the 64 bytes kept for a name: "rtu__dev_xx…x_18", 112 bytes.
        const QStringList unnamed{"publish", "--broker", "b", "--rtu", "/dev/" + QString(100, 'x')};
        // 65410, a slash, the 112 bytes of the link's level, a slash and 11 make 65535. Counting
        // only the 64 bytes kept for a name would let a prefix 48 bytes longer through.
        QVERIFY2(PublishOptions::parse(unnamed + QStringList{"--topic", QString(65410, 'p')}, &reason),
                 qPrintable(reason));
        QVERIFY(!PublishOptions::parse(unnamed + QStringList{"--topic", QString(65411, 'p')}, &reason));
        QVERIFY2(reason.contains("take 65536 bytes"), qPrintable(reason));
    }

    // Point 0 is the first middle of a second strictly after the start. From 03.200 it is 300 ms
    // away, at 03.500. From exactly 03.500 it is a full second away, at 04.500, so the text names
    // second 04.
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
        // A time point without a value is the clock's zero, so the distance from it to point 0 is
        // the wait the row expects.
        const PollGrid::Clock::time_point monotonicZero{};
        const PollGrid grid = PollGrid::alignedToMidSecond(
            monotonicZero, PollGrid::WallClock::time_point(milliseconds(wallMilliseconds)));
        QCOMPARE(duration_cast<milliseconds>(grid.point(0) - monotonicZero).count(), firstPointMilliseconds);
        // Points are one second apart, and the numbers from second() advance by one per point.
        QCOMPARE(duration_cast<milliseconds>(grid.point(3) - grid.point(2)).count(), 1000);
        QCOMPARE(grid.secondText(0), firstSecond);
        QCOMPARE(grid.second(59) - grid.second(0), 59);
    }

    // After a round, the next point to poll: the following one, unless a later point has passed
    // as well (a line too slow for its sensors), when the seconds missed are skipped.
    void nextPoint_data()
    {
        // Point n lies n times 1000 ms after point 0. A round for point 4 ending at 5400 still
        // goes on to 5, late but not yet overtaken; ending at 6100 it goes to 6, and 5 is skipped.
        // At 9700 the latest point passed is 9.
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("endMilliseconds");  // the round's end, after point 0
        QTest::addColumn<qint64>("next");
        QTest::newRow("round within its period") << 4LL << 4300LL << 5LL;
        QTest::newRow("next point just reached") << 4LL << 5000LL << 5LL;
        QTest::newRow("overran into the next period") << 4LL << 5400LL << 5LL;
        QTest::newRow("overran past the point after") << 4LL << 6100LL << 6LL;
        QTest::newRow("stalled for seconds") << 4LL << 9700LL << 9LL;
        // An end before point 0 must not lead backwards or repeat point 0: the answer is still the
        // one after the point done.
        QTest::newRow("clock before the grid") << 0LL << -200LL << 1LL;
    }
    void nextPoint()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, endMilliseconds);
        QFETCH(qint64, next);
        // The monotonic clock starts at one hour here, not zero, so an index counted from the
        // clock's zero instead of from the grid would fail.
        const PollGrid grid = PollGrid::alignedToMidSecond(
            PollGrid::Clock::time_point(hours(1)), PollGrid::WallClock::time_point(milliseconds(1797365643000LL)));
        QCOMPARE(grid.nextIndex(done, grid.point(0) + milliseconds(endMilliseconds)), next);
    }
};

// The guiless main sets up a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPublishOptions)
#include "test_publish_options.moc"
