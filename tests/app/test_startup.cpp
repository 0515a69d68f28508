// The program itself, started as a technician would: without its language table it must say so
// and exit with status 1, not crash.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void missingLanguageTableExitsWithMessage()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("nimbo");
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/nimbo", program));
        QDir(dir.path()).mkdir("Images");  // the folder exists, the table does not

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir.path());
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("Languages.csv") && err.contains("cannot"), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
