#include "DeviceTestSupport.h"
#include "FloatUtility.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

class TestNimboCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString cli;  // a copy of nimbo-cli beside its own small language table
    std::unique_ptr<nimbo::sim::Simulator> sim;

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
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
    }

    void cleanup() { sim->command("silent off"); sim->command("release all"); }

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
        QCOMPARE(result.out.trimmed(), QByteArray(R"({"stale_counter": 1, "DataDict": {}, "ParamDict": {}, "ZelRawDict": {}})"));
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
};

QTEST_GUILESS_MAIN(TestNimboCli)
#include "test_nimbo_cli.moc"
