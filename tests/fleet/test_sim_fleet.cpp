// nimbo-sim --fleet: many simulated sensors from one process, told apart by port, serial number
// and their gas values, read with the tool's own client.
#include "Client.h"
#include "Language.h"
#include "MqttBroker.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSimFleet : public QObject {
    Q_OBJECT
private slots:
    void fleetServesDistinctSensors()
    {
        Language::instance().current_language = 1;
        constexpr int members = 3;
        QProcess fleet;
        int base = 0;
        // Three consecutive free ports: another program may take one between the search and the
        // start, so a few attempts.
        for (int attempt = 0; attempt < 10 && fleet.state() != QProcess::Running; ++attempt) {
            base = freeLoopbackPort();
            if (base + members - 1 > 65535 || loopbackPortOpen(base + 1) || loopbackPortOpen(base + 2))
                continue;
            fleet.start(NIMBO_SIM_PATH, {"--fleet", QString::number(members), "--tcp",
                                         "127.0.0.1:" + QString::number(base), "--serial", "5000000"});
            QVERIFY(fleet.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(fleet.state() != QProcess::Running || fleet.canReadLine(), 10000);
        }
        QCOMPARE(fleet.state(), QProcess::Running);
        QVERIFY(fleet.readLine().contains("3 sensors"));

        QStringList serials;
        QList<double> hs;
        for (int member = 0; member < members; ++member) {
            Client client;
            client.set_unit(18);
            client.connect_tcp("127.0.0.1", QString::number(base + member));
            QVERIFY(client.connected());
            QCOMPARE(client.getData(), 0);
            const MeasurementSnapshot snapshot = client.provideData();
            serials << client.get_Nimbo_serial_number();
            const SnapshotValue* value = snapshot.DataDict.find("Hs");
            QVERIFY(value && std::holds_alternative<double>(*value));
            hs << std::get<double>(*value);
            client.disconnect();
        }
        QCOMPARE(serials, QStringList({"5000000", "5000001", "5000002"}));
        // Slightly different: not equal, yet the same natural gas within a few percent.
        for (int member = 1; member < members; ++member) {
            QVERIFY2(hs[member] != hs[0], qPrintable(QString::number(hs[member])));
            QVERIFY(qAbs(hs[member] - hs[0]) / hs[0] < 0.05);
        }
        fleet.write("quit\n");
        QVERIFY(fleet.waitForFinished(10000));
        QCOMPARE(fleet.exitCode(), 0);
    }

    // With --rtu-pty the members share one serial line, at consecutive addresses: each answers
    // its own, nobody answers past them.
    void fleetSharesOneSerialLine()
    {
        Language::instance().current_language = 1;
        QTemporaryDir dir;
        const QString line = dir.filePath("rs485");
        QProcess fleet;
        fleet.start(NIMBO_SIM_PATH, {"--fleet", "3", "--rtu-pty", line, "--unit", "30", "--serial", "6000000"});
        QVERIFY(fleet.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(fleet.state() != QProcess::Running || fleet.canReadLine(), 10000);
        const QByteArray banner = fleet.readLine();
        QVERIFY2(banner.contains("3 sensors, Modbus RTU") && banner.contains("units 30-32"), banner.constData());

        QStringList serials;
        for (int unit = 30; unit <= 32; ++unit) {
            Client client;
            client.connect(unit, line);
            QVERIFY(client.connected());
            QCOMPARE(client.getData(), 0);
            serials << client.get_Nimbo_serial_number();
            client.disconnect();
        }
        QCOMPARE(serials, QStringList({"6000000", "6000001", "6000002"}));
        Client beyond;
        beyond.connect(33, line);
        QVERIFY(beyond.connected());
        QVERIFY(beyond.getData() > 0);  // no answer: the poll counts as stale
        beyond.disconnect();

        fleet.write("quit\n");
        QVERIFY(fleet.waitForFinished(10000));
        QCOMPARE(fleet.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(line));
    }
};

QTEST_GUILESS_MAIN(TestSimFleet)
#include "test_sim_fleet.moc"
