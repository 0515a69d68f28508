// Credential store against a real Secret Service (the test script runs the suite inside a private
// D-Bus session with an unlocked gnome-keyring).
#include "CredentialStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <iostream>
#include <optional>

namespace {
using namespace std::chrono_literals;

// Child mode: runs with no reachable D-Bus, reports what the store did on standard error.
int runWithoutStore(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    settings.setValue(CredentialStore::guiPasswordKey, "cleartext-a");
    CredentialStore store("nimbo-test-nostore");
    const auto loaded = store.load(settings);
    const bool saved = store.save({"x", "y"});
    std::cerr << "available=" << store.available() << " saved=" << saved
              << " kept=" << settings.contains(CredentialStore::guiPasswordKey)
              << " loaded=" << (loaded.gui == "cleartext-a") << std::endl;
    return 0;
}
}  // namespace

class TestCredentials : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString service = "nimbo-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);

    void requireStore(CredentialStore& store)
    {
        // The first job of a process opens the store's session: a busy machine may take a while.
        if (!store.save({"probe", "probe"}, 30s))
            QSKIP("No Secret Service in this session; run the suite through scripts/with-keyring.sh");
    }

private slots:
    void roundTrip()
    {
        CredentialStore writer(service);
        requireStore(writer);
        QVERIFY(writer.save({"abc123", "LEVEL0"}, 30s));
        QSettings settings(dir.filePath("round.ini"), QSettings::IniFormat);
        const auto loaded = CredentialStore(service).load(settings, 30s);
        QCOMPARE(loaded.gui, QString("abc123"));
        QCOMPARE(loaded.level0, QString("LEVEL0"));
        QVERIFY(settings.allKeys().isEmpty());  // nothing lands in the settings store
    }

    void clearTextSettingsAreTakenOverAndRemoved()
    {
        CredentialStore store(service + "-migrate");
        requireStore(store);
        const QString path = dir.filePath("migrate.ini");
        {
            QSettings old(path, QSettings::IniFormat);
            old.setValue("GUI password", "oldgui");
            old.setValue("Level0 password", "oldlvl");
            old.setValue("Language", 2);
        }
        QSettings settings(path, QSettings::IniFormat);
        const auto loaded = CredentialStore(service + "-migrate").load(settings, 30s);
        QCOMPARE(loaded.gui, QString("oldgui"));
        QCOMPARE(loaded.level0, QString("oldlvl"));
        QVERIFY(!settings.contains("GUI password"));
        QVERIFY(!settings.contains("Level0 password"));
        QCOMPARE(settings.value("Language").toInt(), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("oldgui"));

        QSettings empty(dir.filePath("empty.ini"), QSettings::IniFormat);
        const auto again = CredentialStore(service + "-migrate").load(empty, 30s);
        QCOMPARE(again.gui, QString("oldgui"));
    }

    void nothingStoredGivesEmptyPasswords()
    {
        CredentialStore probe(service + "-probe");
        requireStore(probe);
        QSettings settings(dir.filePath("none.ini"), QSettings::IniFormat);
        const auto loaded = CredentialStore(service + "-never-written").load(settings, 30s);
        QVERIFY(loaded.gui.isEmpty());
        QVERIFY(loaded.level0.isEmpty());
    }

    void loadingDoesNotWaitForTheStore()
    {
        CredentialStore writer(service + "-async");
        requireStore(writer);
        QVERIFY(writer.save({"abc123", "LEVEL0"}, 30s));
        QSettings settings(dir.filePath("async.ini"), QSettings::IniFormat);
        CredentialStore reader(service + "-async");
        QObject context;
        std::optional<CredentialStore::Passwords> answer;
        reader.loadAsync(settings, &context, [&](const CredentialStore::Passwords& passwords) { answer = passwords; });
        QVERIFY(!answer);  // the answer comes through the event loop, never inside the call
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
        QCOMPARE(answer->gui, QString("abc123"));
        QCOMPARE(answer->level0, QString("LEVEL0"));
    }

    void anAnswerAfterItsReceiverIsGoneIsDropped()
    {
        CredentialStore reader(service + "-gone");
        requireStore(reader);
        QSettings settings(dir.filePath("gone.ini"), QSettings::IniFormat);
        bool called = false;
        {
            QObject context;
            reader.loadAsync(settings, &context, [&](const CredentialStore::Passwords&) { called = true; });
        }
        // A later job of the same store runs after the dropped ones: once it answered, they did.
        QSettings other(dir.filePath("gone2.ini"), QSettings::IniFormat);
        const auto loaded = reader.load(other, 30s);
        QCOMPARE(loaded.gui, QString("probe"));
        QVERIFY(!called);
    }

    void noStoreRemembersNothingAndWarnsOnce()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NIMBO_TEST_CHILD", "nostore");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
        env.remove("DISPLAY");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains("available=0 saved=0 kept=0 loaded=1"), qPrintable(err));
        QCOMPARE(out.count("No credential store is reachable"), 1);
        QVERIFY(!out.contains("cleartext-a"));
    }
};

int main(int argc, char** argv)
{
    if (qgetenv("NIMBO_TEST_CHILD") == "nostore")
        return runWithoutStore(argc, argv);
    QCoreApplication app(argc, argv);
    TestCredentials test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_credentials.moc"
