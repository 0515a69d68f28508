// The three programs started as a technician would: --version from the one version source, and
// nimbo's own options, which are read before any window exists.
#include "Version.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;  // -1: crashed or did not end
    QString out;
    QString err;
};

// No display at all: a program that tried to open a window would abort instead of exiting.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationDirPath() + '/' + program, arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(5000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void versionOfEveryProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("nimbo") << "nimbo";
        QTest::newRow("nimbo-sim") << "nimbo-sim";
        QTest::newRow("nimbo-cli") << "nimbo-cli";
    }
    void versionOfEveryProgram()
    {
        QFETCH(QString, program);
        const Run result = run(program, {"--version"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, Version::text(program) + '\n');
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    }

    void versionText()
    {
        QVERIFY(QRegularExpression(R"(^\d+\.\d+\.\d+$)").match(Version::number()).hasMatch());
        const QString line = Version::text("nimbo");
        QVERIFY(line.startsWith("nimbo " + Version::number()));
        // Built from this checkout, the revision is the one git describes.
        QVERIFY2(Version::revision().isEmpty() || line.endsWith(" (" + Version::revision() + ')'), qPrintable(line));
    }

    void helpListsTheOptions()
    {
        const Run result = run("nimbo", {"--help"});
        QCOMPARE(result.exitCode, 0);
        for (const char* option :
             {"--tcp HOST[:PORT]", "[IPv6]:PORT", "--rtu DEVICE", "--unit N", "--version", "--help"})
            QVERIFY2(result.out.contains(option), option);
        QVERIFY(result.out.contains("Passwords are typed in the window"));
        QVERIFY(!result.out.contains("--password"));
    }

    // The companion's help: on standard output, exit 0, the usage of the command asked about.
    void companionHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("usages");
        QTest::newRow("--help") << QStringList{"--help"} << QStringList{"nimbo-cli poll", "nimbo-cli log"};
        QTest::newRow("log --help") << QStringList{"log", "--help"} << QStringList{"nimbo-cli log"};
        QTest::newRow("poll -h") << QStringList{"poll", "-h"} << QStringList{"nimbo-cli poll"};
    }
    void companionHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, usages);
        const Run result = run("nimbo-cli", arguments);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        for (const QString& command : {QString("nimbo-cli poll"), QString("nimbo-cli log")})
            QCOMPARE(result.out.contains("usage: " + command), usages.contains(command));
    }

    // Nothing the window could be prefilled with: a reason on standard error, exit status 2.
    void badArgumentsStopBeforeTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port 0") << QStringList{"--tcp", "127.0.0.1:0"} << "--tcp";
        QTest::newRow("port 65536") << QStringList{"--tcp", "127.0.0.1:65536"} << "--tcp";
        QTest::newRow("port the panel refuses") << QStringList{"--tcp", "127.0.0.1:8000"} << "1-7999";
        QTest::newRow("IPv6 unclosed") << QStringList{"--tcp", "[::1:1502"} << "--tcp";
        QTest::newRow("unit 256") << QStringList{"--tcp", "h", "--unit", "256"} << "--unit";
        QTest::newRow("unit text") << QStringList{"--unit", "eighteen"} << "--unit";
        QTest::newRow("missing value") << QStringList{"--rtu"} << "--rtu needs a value";
        QTest::newRow("both links") << QStringList{"--tcp", "h", "--rtu", "/dev/ttyS0"} << "--rtu";
        QTest::newRow("password option") << QStringList{"--password", "LEVEL5"} << "unknown argument --password";
        QTest::newRow("stray word") << QStringList{"sensor"} << "unknown argument sensor";
    }
    void badArgumentsStopBeforeTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Run result = run("nimbo", arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith("nimbo: ") && result.err.contains(reason), qPrintable(result.err));
        QVERIFY2(result.err.contains("usage: nimbo"), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
    }

    // nimbo-cli takes the same link forms: its refusals come from the same parser.
    void cliRefusesTheSameForms_data()
    {
        QTest::addColumn<QStringList>("link");
        QTest::newRow("port 0") << QStringList{"--tcp", "h:0"};
        QTest::newRow("IPv6 junk") << QStringList{"--tcp", "[::1]1502"};
        QTest::newRow("unit 256") << QStringList{"--tcp", "h", "--unit", "256"};
    }
    void cliRefusesTheSameForms()
    {
        QFETCH(QStringList, link);
        const Run gui = run("nimbo", link);
        const Run cli = run("nimbo-cli", QStringList{"poll"} + link);
        QCOMPARE(gui.exitCode, 2);
        QCOMPARE(cli.exitCode, 2);
        QCOMPARE(cli.err.section('\n', 0, 0), gui.err.section('\n', 0, 0).replace("nimbo:", "nimbo-cli:"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
