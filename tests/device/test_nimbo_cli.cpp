#include "DeviceTestSupport.h"
#include "FloatUtility.h"
#include "LogFamily.h"
#include "LogFileRows.h"
#include "PlaceholderText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace testsupport;

namespace {

using LogFile = LogFileText;
LogFile readLog(const QString& path) { return readLogFile(path); }
QDateTime rowTime(const QString& line, char separator) { return rowStamp(line, QChar::fromLatin1(separator)); }

}  // namespace

class TestNimboCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString cli;     // a copy of nimbo-cli beside its own small language table
    QString logCli;  // a copy beside the tool's language table, for the real log headers
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<Language> table;  // the tool's language table, for the texts the log command prints

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };
    Run run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000))
            process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QString tcpArgument() const { return "127.0.0.1:" + QString::number(sim->tcpPort()); }

private slots:
    void initTestCase()
    {
        cli = dir.filePath("bin/nimbo-cli");
        QDir().mkpath(dir.filePath("bin"));
        QVERIFY(QFile::copy(NIMBO_CLI_PATH, cli));
        QVERIFY(writeLanguageTable(dir.filePath("bin/Images")));
        logCli = dir.filePath("logbin/nimbo-cli");
        QDir().mkpath(dir.filePath("logbin/Images"));
        QVERIFY(QFile::copy(NIMBO_CLI_PATH, logCli));
        QVERIFY(QFile::copy(NIMBO_SOURCE_DIR "/resources/Images/Languages.csv",
                            dir.filePath("logbin/Images/Languages.csv")));
        table = std::make_unique<Language>(1, dir.filePath("logbin/Images/Languages.csv"));
        QVERIFY(table->loaded());
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
    }

    void cleanup()
    {
        sim->command("silent off");
        sim->command("release all");
    }

    void pollsPrintJsonLines()
    {
        QVERIFY(sim->command("float 0 12.7"));
        const Run result = run(cli, {"poll", "--tcp", tcpArgument(), "--count", "2"});
        QCOMPARE(result.exitCode, 0);
        const QList<QByteArray> lines = result.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        for (const QByteArray& line : lines) {
            QJsonParseError error;
            const QJsonObject poll = QJsonDocument::fromJson(line, &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QCOMPARE(poll["stale_counter"].toInt(-1), 0);
            const QJsonObject data = poll["DataDict"].toObject();
            const QJsonObject params = poll["ParamDict"].toObject();
            QCOMPARE(data.size(), 16);
            QCOMPARE(params.size(), 24);
            QCOMPARE(poll["ZelRawDict"].toObject().size(), 17);
            QCOMPARE(data["WIs"].toDouble(), double(12.7f));  // reads back as the same double
            QCOMPARE(data["O2"].toDouble(), -1.0);
            QCOMPARE(params["QuillonNimboSerialNumber"].toString(), QString("1234567"));
            QCOMPARE(params["FirmwareVersion"].toString(), QString("v4.0.4b12"));
            QCOMPARE(params["ViscositySensorID"].toInt(), 4711);
            QCOMPARE(params["Unit"].toInt(), 1);
            QVERIFY(params["ModbusMovingAverage"].isString());
            // The maps keep their order: Hs first, Pressure last.
            QVERIFY(line.indexOf("\"Hs\"") < line.indexOf("\"Pressure\""));
        }
    }

    void deviceThatNeverAnswers()
    {
        QVERIFY(sim->command("silent on"));
        const Run result = run(cli, {"poll", "--tcp", tcpArgument(), "--count", "1"});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("no complete answer"));
        QVERIFY2(result.err.contains(", Modbus address 18"), qPrintable(result.err));
        QCOMPARE(result.out.trimmed(),
                 QByteArray(R"({"stale_counter": 1, "DataDict": {}, "ParamDict": {}, "ZelRawDict": {}})"));
    }

    void unreachableDevice()
    {
        const Run result = run(cli, {"poll", "--rtu", "/dev/nimbo-no-such-port", "--count", "1"});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("cannot connect"));
        QVERIFY(result.out.isEmpty());
    }

    void missingLanguageTable()
    {
        const QString bare = dir.filePath("bare/nimbo-cli");
        QDir().mkpath(dir.filePath("bare"));
        QVERIFY(QFile::copy(NIMBO_CLI_PATH, bare));
        const Run bareRun = run(bare, {"poll", "--tcp", tcpArgument(), "--count", "1"});
        QCOMPARE(bareRun.exitCode, 1);
        QVERIFY(bareRun.err.contains("language table"));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("no connection") << QStringList{"poll"};
        QTest::newRow("missing value") << QStringList{"poll", "--tcp"};
        QTest::newRow("both connections") << QStringList{"poll", "--tcp", "h", "--rtu", "/dev/ttyS0"};
        QTest::newRow("unit out of range") << QStringList{"poll", "--tcp", "h", "--unit", "300"};
        QTest::newRow("bad count") << QStringList{"poll", "--tcp", "h", "--count", "0"};
        QTest::newRow("bad port") << QStringList{"poll", "--tcp", "h:99999"};
        QTest::newRow("no password option") << QStringList{"poll", "--tcp", "h", "--password", "LEVEL5"};
        QTest::newRow("other command") << QStringList{"login"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(cli, arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.err.contains("usage: nimbo-cli poll"));
        QVERIFY(result.out.isEmpty());
    }

    // A row per poll with the tool's header, PC times one second apart, and a raw companion.
    void logWritesOneRowPerPoll_data()
    {
        QTest::addColumn<bool>("semicolon");
        QTest::newRow("comma") << false;
        QTest::newRow("semicolon") << true;
    }
    void logWritesOneRowPerPoll()
    {
        QFETCH(bool, semicolon);
        const QString path = dir.filePath(semicolon ? "rows-semicolon.csv" : "rows-comma.csv");
        QStringList arguments{"log", "--tcp", tcpArgument(), "--file", path, "--count", "4"};
        if (semicolon)
            arguments << "--semicolon";
        const Run result = run(logCli, arguments);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains("logging to " + path), qPrintable(result.err));

        const char separator = semicolon ? ';' : ',';
        const LogFile log = readLog(path);
        QVERIFY(log.endsWithLineEnd);
        QCOMPARE(log.lines.size(), 1 + 4);
        QVERIFY(log.lines[0].startsWith(semicolon ? "PC date;PC time; Hs;Hi;" : "PC date,PC time, Hs,Hi,"));
        for (qsizetype row = 1; row < log.lines.size(); ++row) {
            QCOMPARE(log.lines[row].split(separator).size(), 29);
            QVERIFY(rowTime(log.lines[row], separator).isValid());
            if (row > 1)
                QCOMPARE(rowTime(log.lines[row - 1], separator).secsTo(rowTime(log.lines[row], separator)), 1);
        }
        const LogFile raw = readLog(LogFamily::companion(path));
        QCOMPARE(raw.lines.size(), 1 + 4);
        QCOMPARE(raw.lines[4].split(separator).size(), 19);
    }

    // The validation value set, after the five writer calls the sensor needs to settle.
    void logValidationValueSet()
    {
        const QString path = dir.filePath("validation.csv");
        const Run result = run(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--validation", "--count", "7"});
        QCOMPARE(result.exitCode, 0);
        const LogFile log = readLog(path);
        QCOMPARE(log.lines.size(), 1 + 2);
        QVERIFY(log.lines[0].contains(",Normalized viscosity,"));
        QCOMPARE(log.lines[1].split(',').size(), 20);
        QCOMPARE(rowTime(log.lines[1], ',').secsTo(rowTime(log.lines[2], ',')), 1);
    }

    // Stopped before a period of an hour ends: the header only, no row of a partial mean.
    void logWritesNoUnfinishedPeriod()
    {
        const QString path = dir.filePath("hourly.csv");
        const Run result =
            run(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--period", "3600", "--count", "2"});
        QCOMPARE(result.exitCode, 0);
        const LogFile log = readLog(path);
        QVERIFY(log.lines.value(0).startsWith("PC date,PC time, Hs,"));
        // Unless the run happened to cross a full hour, which ends a period.
        for (const QString& row : log.lines.mid(1))
            QVERIFY2(row.split(',').value(1).endsWith(":00:00"), qPrintable(row));
    }

    // A tool held still for seconds (paged out or starved on a loaded machine) catches up on its
    // grid: each row keeps its own second, in order, none twice. The seconds of the stall took no
    // measurement, so they may have no row; every second before and after it has one.
    void logKeepsTheGridThroughAStall()
    {
        const QString path = dir.filePath("stall.csv");
        const int ticks = 9;
        QProcess process;
        process.start(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--count", QString::number(ticks)});
        QVERIFY(process.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(readLog(path).lines.size() >= 3, 30000);
        const pid_t pid = pid_t(process.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QTest::qWait(3500);  // the stall itself
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const LogFile log = readLog(path);
        QVERIFY2(log.lines.size() >= 1 + 3, qPrintable(log.lines.join('\n')));
        const QDateTime first = rowTime(log.lines[1], ',');
        const QDateTime last = rowTime(log.lines.last(), ',');
        QCOMPARE(first.secsTo(last), ticks - 1);  // the first and the last tick have their rows
        for (qsizetype row = 2; row < log.lines.size(); ++row)
            QVERIFY2(rowTime(log.lines[row - 1], ',').secsTo(rowTime(log.lines[row], ',')) >= 1,
                     qPrintable(log.lines[row - 1].left(20) + " / " + log.lines[row].left(20)));
    }

    // A sensor silent for a few seconds: those seconds get no row in the data file or its raw
    // companion (no copy of the last values under new times); the rows before and after are there.
    void logLeavesAGapWhileTheSensorIsSilent()
    {
        const QString path = dir.filePath("gap.csv");
        QProcess process;
        process.start(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--count", "10"});
        QVERIFY(process.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(readLog(path).lines.size() >= 1 + 2, 30000);
        QVERIFY(sim->command("silent on"));
        // The command says so for each poll that found the sensor silent.
        QString err;
        const QString stale = table->translate("WarnStaleData");
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(process.readAllStandardError())).count(stale) >= 2, 30000);
        QVERIFY(sim->command("silent off"));
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        for (const QString& file : {path, LogFamily::companion(path)}) {
            const LogFile log = readLog(file);
            QVERIFY2(log.lines.size() >= 1 + 3, qPrintable(file));
            int longestGap = 0;
            for (qsizetype row = 2; row < log.lines.size(); ++row) {
                const qint64 step = rowTime(log.lines[row - 1], ',').secsTo(rowTime(log.lines[row], ','));
                QVERIFY2(step >= 1, qPrintable(log.lines[row]));
                longestGap = std::max(longestGap, int(step));
            }
            // Two silent polls at least: two seconds or more without a row.
            QVERIFY2(longestGap >= 3, qPrintable(log.lines.join('\n')));
        }
    }

    // SIGINT and SIGTERM end the run after the write in progress: exit 0, every row complete.
    void logEndsCleanlyOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void logEndsCleanlyOnSignal()
    {
        QFETCH(int, signal);
        const QString path = dir.filePath(QString("signal-%1.csv").arg(signal));
        QProcess process;
        process.start(logCli, {"log", "--tcp", tcpArgument(), "--file", path});
        QVERIFY(process.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(readLog(path).lines.size() >= 3, 30000);
        if (signal == SIGTERM)
            process.terminate();
        else
            QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        const LogFile log = readLog(path);
        QVERIFY(log.endsWithLineEnd);
        QVERIFY(log.lines.size() >= 3);
        for (const QString& row : log.lines.mid(1))
            QCOMPARE(row.split(',').size(), 29);
    }

    // Rows that never reach their file: said on standard error with their count and file, exit 1.
    // The header of the run's start is no row; rows the last tick could not write are not said
    // to be kept for a retry that never comes.
    void logReportsLostRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("earlierFailure");  // a tick before the last one failed (and said so)
        QTest::newRow("file is a folder, one tick") << "a-folder.csv" << 1 << false;
        QTest::newRow("disk full, header lost too") << "full.csv" << 2 << true;
    }
    void logReportsLostRows()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(bool, earlierFailure);
        const QString path = dir.filePath(name);
        if (name == "full.csv")
            QVERIFY(QFile::link("/dev/full", path));
        else
            QVERIFY(QDir().mkpath(path));
        const Run result =
            run(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--count", QString::number(count)});
        QCOMPARE(result.exitCode, 1);
        const QString lost = PlaceholderText::fill(table->translate("WarnCSVRowsLost"), {path, QString::number(count)});
        QVERIFY2(result.err.contains(lost), qPrintable(result.err));
        QCOMPARE(result.err.count(table->translate("WarnCSVOpen")), earlierFailure ? 1 : 0);
        QVERIFY(result.err.indexOf(table->translate("WarnCSVOpen")) < result.err.indexOf(lost));
    }

    // A folder that is not there is found before the first poll: exit 2, a message that names it,
    // and no hint at a file held open by another program.
    void logFolderCheckedAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "no-such-folder/x.csv"
                                        << "does not exist";
        QTest::newRow("folder is a file") << "plain-file/x.csv"
                                          << "is not a folder";
    }
    void logFolderCheckedAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFile plain(dir.filePath("plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = dir.filePath(file);
        const Run result = run(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--count", "1"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(QFileInfo(path).absolutePath()), qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!result.err.contains("another program"));
        QVERIFY(!result.err.contains(table->translate("WarnCSVOpen")));
        QVERIFY(!QFile::exists(path));
    }

    // A device that never gave one complete answer (a wrong unit address): no claim that "the last
    // complete values are kept", and the final error names the address asked.
    void wrongUnitNamesTheAddress_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("poll") << "poll";
        QTest::newRow("log") << "log";
    }
    void wrongUnitNamesTheAddress()
    {
        QFETCH(QString, command);
        QStringList arguments{command, "--tcp", tcpArgument(), "--unit", "5", "--count", "1"};
        if (command == "log")
            arguments << "--file" << dir.filePath("wrong-unit.csv");
        const Run result = run(logCli, arguments);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("no complete answer from the device at " + tcpArgument() + ", Modbus address 5"),
                 qPrintable(result.err));
        QVERIFY2(!result.err.contains(table->translate("WarnStaleData")), qPrintable(result.err));
        QVERIFY2(result.err.contains(table->translate("WarnNoCompleteData")), qPrintable(result.err));
    }

    void logDeviceThatNeverAnswers()
    {
        QVERIFY(sim->command("silent on"));
        const QString path = dir.filePath("silent.csv");
        const Run result = run(logCli, {"log", "--tcp", tcpArgument(), "--file", path, "--count", "1"});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("no complete answer"));
        QVERIFY(!QFile::exists(path));
    }

    void logUnreachableDevice()
    {
        const QString path = dir.filePath("unreachable.csv");
        const Run result = run(logCli, {"log", "--rtu", "/dev/nimbo-no-such-port", "--file", path, "--count", "1"});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("cannot connect"));
        QVERIFY(!QFile::exists(path));
    }

    void logBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString file = "never-written.csv";
        QTest::newRow("no file") << QStringList{"log", "--tcp", "h"};
        QTest::newRow("file without value") << QStringList{"log", "--tcp", "h", "--file"};
        QTest::newRow("period 7") << QStringList{"log", "--tcp", "h", "--file", file, "--period", "7"};
        QTest::newRow("period 0") << QStringList{"log", "--tcp", "h", "--file", file, "--period", "0"};
        QTest::newRow("period text") << QStringList{"log", "--tcp", "h", "--file", file, "--period", "1m"};
        QTest::newRow("no connection") << QStringList{"log", "--file", file};
        QTest::newRow("bad count") << QStringList{"log", "--tcp", "h", "--file", file, "--count", "-1"};
        QTest::newRow("no password option") << QStringList{"log", "--tcp", "h", "--file", file, "--password", "LEVEL5"};
    }
    void logBadArguments()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(logCli, arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("usage: nimbo-cli log"), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFile::exists("never-written.csv"));
    }
};

QTEST_GUILESS_MAIN(TestNimboCli)
#include "test_nimbo_cli.moc"
