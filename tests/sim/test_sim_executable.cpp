// nimbo-sim as a program: its command line, its control channel on standard input, its write log
// file, and its framing checked by Modbus implementations we did not write (mbpoll, pymodbus).
#include "FloatUtility.h"
#include "ModbusMaster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// An absolute path, so another python3 earlier on the PATH is not picked up. The test that uses it
// skips when it does not exist.
const char* const debianPython = "/usr/bin/python3";

// Expects the simulator in the same directory as the test program. Needs a running
// QCoreApplication, so call it from tests and not from static initialisers.
QString simulatorPath() { return QCoreApplication::applicationDirPath() + "/nimbo-sim"; }

// Packs up to six characters into three registers, the first of each pair in the low byte:
// "LEVEL4" gives 'L' 0x4C and 'E' 0x45, hence 0x454C, then 0x4556 and 0x344C. A shorter text
// leaves the remaining bytes zero, a longer one is cut.
std::vector<uint16_t> passwordWords(const char* text)
{
    std::vector<uint16_t> words(3, 0);
    for (int i = 0; i < 6 && text[i]; ++i)
        words[size_t(i / 2)] |= uint16_t(uint8_t(text[i]) << (i % 2 ? 8 : 0));
    return words;
}

// A running nimbo-sim, asked to quit on destruction.
class SimProcess {
public:
    // Waits for the first output line and keeps it as the banner. If the program does not start or
    // prints nothing in time, the banner stays empty and port() returns -1, which is why tests
    // check it before connecting.
    explicit SimProcess(QStringList arguments)
    {
        process.start(simulatorPath(), arguments);
        process.waitForStarted(5000);
        if (process.waitForReadyRead(5000))
            banner = QString::fromUtf8(process.readLine()).trimmed();
    }
    // Waits for the process to end, so whatever it wrote is on disk once the object is gone. A
    // process that ignores the request for 5 s is killed, so no test leaves one behind.
    ~SimProcess()
    {
        process.write("quit\n");
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Tests ask for port 0, where the system picks a free port, so the banner is the only place to
    // learn the number: ":40123, unit" gives 40123.
    int port() const
    {
        const auto match = QRegularExpression(R"(:(\d+), unit)").match(banner);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // Sends one line and takes one line back. A command that answered with more lines would leave
    // the rest to be read as the reply to the next one.
    QString command(const QByteArray& line)
    {
        process.write(line + "\n");
        process.waitForReadyRead(5000);
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    QProcess process;
    QString banner;
};

// Runs a program to its end; its standard output, or no value when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing program
    // ends here too.
    if (!process.waitForFinished(15000) || process.exitCode() != 0) {
        qWarning() << program << process.readAllStandardError();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// Each test starts its own nimbo-sim process, so logins, faults and passwords do not carry over
// from one test to another. Tests that depend on an outside Modbus program skip when it is not
// installed.
class TestSimExecutable : public QObject {
    Q_OBJECT

private slots:
    void helpExitsZero()
    {
        QProcess process;
        process.start(simulatorPath(), {"--help"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY(out.contains("Usage: nimbo-sim"));
        QVERIFY(out.contains("\"123456\"") && out.contains("LEVEL0"));
    }

    void badArgumentsExitTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown") << QStringList{"--bogus"};
        QTest::newRow("missing value") << QStringList{"--unit"};
        QTest::newRow("unit zero") << QStringList{"--unit", "0"};
        QTest::newRow("unit text") << QStringList{"--unit", "x18"};
        // Units the Modbus library cannot address on the link: nobody could ask such a simulator.
        QTest::newRow("unit 250 over TCP") << QStringList{"--unit", "250"};
        QTest::newRow("unit 248 on a serial line") << QStringList{"--rtu-pty", "--unit", "248"};
        QTest::newRow("tcp without port") << QStringList{"--tcp", "localhost"};
        QTest::newRow("time scale zero") << QStringList{"--time-scale", "0"};
        QTest::newRow("both rtu") << QStringList{"--rtu", "/dev/null", "--rtu-pty"};
        QTest::newRow("no password file") << QStringList{"--passwords", "/nonexistent/pw"};
        QTest::newRow("short tc id") << QStringList{"--tc-id", "1234"};
        QTest::newRow("fleet of none") << QStringList{"--fleet", "0", "--tcp", "127.0.0.1:1502"};
        QTest::newRow("fleet on a serial device") << QStringList{"--fleet", "2", "--rtu", "/dev/null"};
        // Three units counted up from 246 would be 246, 247 and 248, but serial Modbus addresses
        // end at 247.
        QTest::newRow("fleet past the last address") << QStringList{"--fleet", "3", "--rtu-pty", "--unit", "246"};
        QTest::newRow("fleet on any port") << QStringList{"--fleet", "2", "--tcp", "127.0.0.1:0"};
        // Ports 65534 and 65535 exist, the third would be 65536.
        QTest::newRow("fleet past the last port") << QStringList{"--fleet", "3", "--tcp", "127.0.0.1:65534"};
    }
    void badArgumentsExitTwo()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(simulatorPath(), arguments);
        QVERIFY(process.waitForFinished(5000));
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("Usage: nimbo-sim"));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    void logWritesAsJsonLines()
    {
        QTemporaryDir dir;
        const QString logPath = dir.filePath("writes.jsonl");
        {
            // The inner block ends the simulator before the log is read, so all records have been
            // written by then.
            SimProcess sim({"--tcp", "127.0.0.1:0", "--log-writes", logPath});
            QVERIFY2(sim.port() > 0, qPrintable(sim.banner));
            auto master = ModbusMaster::tcp(sim.port(), 18);
            QVERIFY(master.connect());
            // Refused because nobody has logged in yet. It must still appear in the log, as the
            // one record with accepted false; the same address takes a write after the password.
            QVERIFY(!master.write(0, {2}));
            QVERIFY(master.write(100, passwordWords("LEVEL4")));
            QVERIFY(master.write(0, {2, 3}));
        }
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4);  // three records and the final newline
        const QList<QPair<int, QJsonArray>> expected = {
            {0, QJsonArray{2}}, {100, QJsonArray{0x454C, 0x4556, 0x344C}}, {0, QJsonArray{2, 3}}};
        for (int i = 0; i < 3; ++i) {
            QJsonParseError error;
            const auto object = QJsonDocument::fromJson(lines[i], &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(object["unit"].toInt(), 18);
            QCOMPARE(object["address"].toInt(), expected[i].first);
            QCOMPARE(object["values"].toArray(), expected[i].second);
            QCOMPARE(object["accepted"].toBool(), i != 0);
            QVERIFY(object["time"].toDouble() > 0);
        }
    }

    void passwordsFromFileAndControlChannel()
    {
        QTemporaryDir dir;
        QFile passwords(dir.filePath("passwords"));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        // One name=password per line, with # starting a comment. Both passwords are six
        // characters, which fills the three registers exactly.
        passwords.write("# test passwords\ninterface=Qw3rty\nlevel5=Zz9Zz9\n");
        passwords.close();
        SimProcess sim(
            {"--tcp", "127.0.0.1:0", "--passwords", passwords.fileName(), "--unit", "7", "--fault", "input 66 99"});
        QVERIFY2(sim.port() > 0, qPrintable(sim.banner));
        auto master = ModbusMaster::tcp(sim.port(), 7);
        QVERIFY(master.connect());
        // The level password goes to 109 first, then the interface password to 106, and input
        // register 70 reports the outcome: 105 after this level 5 login.
        QVERIFY(master.write(109, passwordWords("Zz9Zz9")));
        QVERIFY(master.write(106, passwordWords("Qw3rty")));
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(105));
        // The file replaces the interface password, so "123456" no longer works. The write itself
        // still succeeds; only the 222 in register 70 shows the refusal.
        QVERIFY(master.write(106, passwordWords("123456")));
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(222));
        // The fault given on the command line holds this register at 99.
        QCOMPARE(master.readInput(66, 1)->at(0), uint16_t(99));
        QCOMPARE(sim.command("serial 7654321"), QString("ok"));
        const auto serial = master.readInput(74, 2);
        // 7654321 is below 2^24, so a single holds it exactly and an exact comparison is fine.
        QCOMPARE(FloatUtility::bits16_to_float(serial->at(0), serial->at(1)), 7654321.0);
        QVERIFY(sim.command("frobnicate").startsWith("error: unknown command"));
    }

    void mbpollReadsRealsInInputWordOrder()
    {
        const QString mbpoll = QStandardPaths::findExecutable("mbpoll");
        if (mbpoll.isEmpty())
            QSKIP("mbpoll is not installed");
        SimProcess sim({"--tcp", "127.0.0.1:0"});
        QVERIFY2(sim.port() > 0, qPrintable(sim.banner));
        // mbpoll's little-endian float puts the low word at the lower address. References are
        // 1-based: 1..10 are input registers 0..9, i.e. WIs, Hs, Hi, density, relative density.
        const auto out = run(mbpoll, {"-m", "tcp", "-p", QString::number(sim.port()), "-a", "18", "-t", "3:float", "-r",
                                      "1", "-c", "5", "-1", "127.0.0.1"});
        QVERIFY(out);
        QMap<int, double> values;
        // Picks out the value lines, such as "[3]: 41.2", and passes over the other text mbpoll
        // prints.
        const QRegularExpression row(R"(^\[(\d+)\]:\s+(\S+)$)", QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(*out); it.hasNext();) {
            const auto match = it.next();
            values[match.captured(1).toInt()] = match.captured(2).toDouble();
        }
        QCOMPARE(values.size(), 5);
        // Each float takes two registers, so the printed references go 1, 3, 5, 7, 9 and not 1 to
        // 5.
        const double wis = values[1], hs = values[3], hi = values[5], relative = values[9];
        QVERIFY2(hs > 35 && hs < 48, qPrintable(*out));
        QVERIFY(hi < hs);
        // The index is Hs divided by the root of the relative density: 40 at 0.64 gives 40 / 0.8 =
        // 50. Words in the wrong order would hardly meet this relation.
        QVERIFY(std::fabs(wis - hs / std::sqrt(relative)) < 1e-4 * wis);  // mbpoll prints 6 digits
    }

    void pymodbusOverRtuPseudoTerminal()
    {
        // Finding the interpreter is not enough; a trial import shows whether it has the module.
        if (!QFile::exists(debianPython) || !run(debianPython, {"-c", "import pymodbus"}))
            QSKIP("python3-pymodbus is not installed");
        QTemporaryDir dir;
        const QString link = dir.filePath("ttySIM");
        // The pseudo-terminal gets its name only at run time, so the simulator puts a link at a
        // path the test knows beforehand.
        SimProcess sim({"--rtu-pty", link});
        QVERIFY2(sim.banner.contains("/dev/"), qPrintable(sim.banner));
        QVERIFY(QFileInfo(link).isSymLink());
        // Reads all three blocks, logs in at level 2 and reads the result, over RTU framing.
        const char* script = R"(
import struct, sys
from pymodbus.client import ModbusSerialClient
c = ModbusSerialClient(port=sys.argv[1], baudrate=19200, timeout=1)
assert c.connect()
regs = []
for start in (0, 100, 200):
    r = c.read_input_registers(start, 100, slave=18)
    assert not r.isError(), r
    regs += r.registers
real = lambda a: struct.unpack('<f', struct.pack('<HH', regs[a], regs[a + 1]))[0]
words = lambda t: [t[i] | t[i + 1] << 8 for i in (0, 2, 4)]
assert not c.write_registers(109, words(b'LEVEL2'), slave=18).isError()
assert not c.write_registers(106, words(b'123456'), slave=18).isError()
result = c.read_input_registers(70, 1, slave=18).registers[0]
print(len(regs), real(2), real(4), regs[68], result)
)";
        // With -c, the first argument after the script is sys.argv[1], here the link to open as
        // the serial port. A failed assert exits non-zero, so run() logs the traceback and gives
        // no value.
        const auto out = run(debianPython, {"-c", script, link});
        QVERIFY(out);
        const auto fields = out->trimmed().split(' ');
        // print separates its five values with single spaces: word count, two reals, register 68
        // and the login result.
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0], QString("300"));
        QVERIFY(fields[1].toDouble() > 35 && fields[2].toDouble() < fields[1].toDouble());
        QCOMPARE(fields[3], QString("404"));
        // The level 2 login reports 102, in line with 105 for level 5.
        QCOMPARE(fields[4], QString("102"));
    }
};

// Creates a QCoreApplication, which simulatorPath() needs, without requiring a display.
QTEST_GUILESS_MAIN(TestSimExecutable)
#include "test_sim_executable.moc"
