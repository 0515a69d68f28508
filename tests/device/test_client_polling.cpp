/*
 * Polls a simulated sensor with getData() and checks what the client hands out afterwards:
 * snapshot maps, identity, settings and the count of stale polls. getData() returns 0 after a
 * completed exchange and the running count when polls fail; a lost connection is thrown instead.
 * Many cases steer the simulator by text commands between two polls and compare the results.
 * Simulator and client are shared and the slots run in the order they are declared, so a case has
 * to put back what cleanup() does not reset.
 */
#include "ClientTestAccess.h"
#include "ConnectionError.h"
#include "Defines.h"
#include "DeviceTestSupport.h"
#include "MeasurementDecoder.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace testsupport;

class TestClientPolling : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConsoleCapture> console;
    std::unique_ptr<Client> client;

    void connectTcp()
    {
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(writeLanguageTable(dir.path()));
        ImagePath::setPath(dir.path());
        client = std::make_unique<Client>();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        console = std::make_unique<ConsoleCapture>();
    }

    void cleanup()
    {
        client->disconnect();
        for (const char* line : {"exception 1 off", "release all", "silent off"})
            sim->command(line);
        // The client outlives the cases, so its settings flag and validation mode are reset along
        // with the simulator.
        ClientTestAccess::set_settings_refreshed(*client, false);
        client->set_validation_running(false);
    }

    // One process, two sensors: each client polls its own link and keeps its own identity,
    // hardware and staleness; closing one leaves the other polling.
    void clientsOfTwoSensorsStayApart()
    {
        nimbo::sim::SimulatorOptions otherOptions;
        otherOptions.serialNumber = 7654321;
        otherOptions.hardwareModel = 2;
        otherOptions.unit = 31;
        std::string error;
        const auto other = startTestSimulator(otherOptions, SimulatorPort::Ephemeral, &error);
        QVERIFY2(other, error.c_str());
        Client first;
        Client second;
        // The unit has to match otherOptions.unit, or the requests would not address the second
        // simulator; first keeps the default 18.
        second.set_unit(31);
        first.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(first.connected());
        second.connect_tcp("127.0.0.1", QString::number(other->tcpPort()));
        QVERIFY(second.connected());

        QCOMPARE(first.getData(), 0);
        QCOMPARE(second.getData(), 0);
        QCOMPARE(first.get_Nimbo_serial_number(), QString("1234567"));
        QCOMPARE(second.get_Nimbo_serial_number(), QString("7654321"));
        QCOMPARE(first.hardware_name(), QString("Mix00"));
        QCOMPARE(second.hardware_name(), QString("Mix06"));
        QCOMPARE(first.unit(), 18);

        other->command("silent on");
        // Silence costs second one stale poll, while first still counts 0 on its own link.
        QCOMPARE(second.getData(), 1);
        QCOMPARE(first.getData(), 0);
        QCOMPARE(first.stale_counter(), 0);
        second.disconnect();
        QVERIFY(first.connected());
        QCOMPARE(first.getData(), 0);
    }

    // Must stay ahead of the cases that poll the shared client: the case before it uses clients of
    // its own, so nothing has been read yet.
    void beforeAnyPollThreeEmptyMaps()
    {
        QVERIFY(client->provideData().DataDict.empty());
        QVERIFY(client->provideData().ParamDict.empty());
        QVERIFY(!client->get_settings_list().has_value());
        QCOMPARE(client->getData(), 0);  // not connected: nothing happens
    }

    void completePoll()
    {
        connectTcp();
        QCOMPARE(client->getData(), 0);
        const MeasurementSnapshot snapshot = client->provideData();
        QCOMPARE(snapshot.DataDict.size(), size_t(16));
        QCOMPARE(snapshot.ParamDict.size(), size_t(24));
        QCOMPARE(snapshot.ZelRawDict.size(), size_t(17));
        QCOMPARE(std::get<QString>(*snapshot.ParamDict.find("QuillonNimboSerialNumber")), QString("1234567"));
        QCOMPARE(std::get<QString>(*snapshot.ParamDict.find("FirmwareVersion")), QString("v4.0.4b12"));
        QCOMPARE(client->get_Nimbo_serial_number(), QString("1234567"));
        QCOMPARE(client->get_Nimbo_board_ID_str(), QString("987654321"));
        QCOMPARE(client->get_tc_id().size(), 24);
        QVERIFY(client->get_inputs_list().has_value());
        QCOMPARE(client->hardware_name(), QString("Mix00"));
    }

    // The next poll refills the maps it handed out before: a reader's copy must not change with them.
    void handedOutSnapshotStaysAsItWas()
    {
        connectTcp();
        // Flattens the three maps to key=value lines; the text is a copy that no later poll can
        // touch.
        const auto text = [](const MeasurementSnapshot& snapshot) {
            QStringList lines;
            for (const SnapshotMap* map : {&snapshot.DataDict, &snapshot.ParamDict, &snapshot.ZelRawDict}) {
                for (const auto& [key, value] : *map)
                    lines << key + "="
                                 + std::visit([](const auto& v) { return QVariant::fromValue(v).toString(); }, value);
            }
            return lines;
        };
        QCOMPARE(client->getData(), 0);
        const MeasurementSnapshot first = client->provideData();
        const QStringList firstText = text(first);
        // Several polls, since a map that is refilled in turn need not be overwritten by the very
        // next one.
        for (int poll = 0; poll < 3; ++poll) {
            QCOMPARE(client->getData(), 0);
            QCOMPARE(text(first), firstText);
        }
        QVERIFY(text(client->provideData()) != firstText);  // the simulator's values move between polls
    }

    void languageChangeShowsInTheNextPoll()
    {
        connectTcp();
        Language& language = Language::instance();
        // Each snapshot key is paired with the keywords its text can come from.
        const std::array<std::pair<const char*, QStringList>, 4> entries{
            {{"ModbusMovingAverage", Defines::averageTypes2},
             {"4-20mAMovingAverage", Defines::averageTypes2},
             {"4-20mAOutputParameter", MeasurementDecoder::swapAnalogOutputValues},
             {"CorrelativeModel", MeasurementDecoder::compositionRange}}};
        // Which keyword each entry shows, found from the English texts.
        language.current_language = 1;
        QCOMPARE(client->getData(), 0);
        QStringList keywords;
        for (const auto& [key, candidates] : entries) {
            const QString shown = std::get<QString>(*client->provideData().ParamDict.find(key));
            // Works backwards from the shown text: the candidate whose translation equals it is
            // the keyword that the other languages are then checked against.
            const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const QString& candidate) {
                return language.translate(candidate) == shown;
            });
            QVERIFY2(found != candidates.end(), key);
            keywords << *found;
        }
        // 1 comes last, which leaves the shared Language as it was set above for the cases that
        // follow.
        for (const int index : {2, 3, 1}) {
            language.current_language = index;
            QCOMPARE(client->getData(), 0);
            const MeasurementSnapshot snapshot = client->provideData();
            for (size_t i = 0; i < entries.size(); ++i)
                QCOMPARE(std::get<QString>(*snapshot.ParamDict.find(entries[i].first)),
                         language.translate(keywords[qsizetype(i)]));
        }
    }

    void validationValueSet()
    {
        connectTcp();
        client->set_validation_running(true);
        QCOMPARE(client->getData(), 0);
        // The order of the keys is compared as well, not only which ones are present.
        QCOMPARE(client->provideData().DataDict.keys(), Defines::outputValuesVal);
    }

    void staleWhileOneBlockFails()
    {
        connectTcp();
        QCOMPARE(client->getData(), 0);
        const MeasurementSnapshot before = client->provideData();
        console->take();
        QVERIFY(sim->command("exception 1 on"));
        // The new serial is the marker: as long as one block fails, neither the maps nor the
        // identity may take anything from the poll.
        QVERIFY(sim->command("serial 7654321"));
        QCOMPARE(client->getData(), 1);
        QCOMPARE(client->getData(), 2);
        QCOMPARE(console->count(tr("WarnStaleData")), 2);
        QCOMPARE(client->provideData(), before);
        QCOMPARE(client->get_Nimbo_serial_number(), QString("1234567"));
        QVERIFY(sim->command("exception 1 off"));
        // One good poll ends the count, and the new serial shows at last.
        QCOMPARE(client->getData(), 0);
        QCOMPARE(client->get_Nimbo_serial_number(), QString("7654321"));
        // The shared simulator keeps its serial across cases, and cleanup() does not reset it.
        QVERIFY(sim->command("serial 1234567"));
    }

    void codeOutsideItsTableKeepsTheSnapshot()
    {
        connectTcp();
        QCOMPARE(client->getData(), 0);
        const MeasurementSnapshot before = client->provideData();
        // 7 in register 25 cannot be decoded, while 104 in register 70 is still taken over as the
        // password result.
        QVERIFY(sim->command("input 25 7"));
        QVERIFY(sim->command("input 70 104"));
        // The exchange itself succeeds, so the poll returns 0 and is not counted as stale. The
        // failed decoding shows only in the snapshot, which stays the previous one.
        QCOMPARE(client->getData(), 0);
        QCOMPARE(client->provideData(), before);
        QCOMPARE(client->get_Nimbo_password_result(), std::optional<int>(104));  // set before the failure
        QVERIFY(!client->get_settings_list().has_value());
    }

    void settingsOncePerLogin()
    {
        connectTcp();
        // With 101 in register 70 the poll also reads the settings and sets the flag.
        QVERIFY(sim->command("input 70 101"));
        QCOMPARE(client->getData(), 0);
        QVERIFY(ClientTestAccess::settings_refreshed(*client));
        const auto first = client->get_settings_list();
        QVERIFY(first.has_value());
        QCOMPARE(first->Nimbo_modbus_addr, QString("18"));
        // Register 71 holds the address shown in the settings; the next poll must not pick up 42
        // while the flag is set.
        QVERIFY(sim->command("input 71 42"));
        QCOMPARE(client->getData(), 0);
        QCOMPARE(client->get_settings_list(), first);
        ClientTestAccess::set_settings_refreshed(*client, false);  // what a logout does
        QCOMPARE(client->getData(), 0);
        QCOMPARE(client->get_settings_list()->Nimbo_modbus_addr, QString("42"));
    }

    void lostConnectionGoesToTheCaller()
    {
        connectTcp();
        QCOMPARE(client->getData(), 0);
        const MeasurementSnapshot before = client->provideData();
        QVERIFY(sim->command("close"));  // returns once the connection is closed
        QVERIFY_THROWS_EXCEPTION(ConnectionError, client->getData());
        // A lost connection is not a stale poll: the count stays 0 and the last snapshot can still
        // be read.
        QCOMPARE(client->stale_counter(), 0);
        QCOMPARE(client->provideData(), before);
        QVERIFY(ClientTestAccess::bus_free(*client));
    }

    void rtuConnectTakesTheUnitText()
    {
        // The port does not exist, so only the side effects show: the count of 5 is reset and the
        // unit is taken over even though opening fails.
        ClientTestAccess::set_stale_counter(*client, 5);
        client->connect(QString("42"), "/dev/nimbo-no-such-port");
        QVERIFY(!client->connected());
        QCOMPARE(client->unit(), 42);
        QCOMPARE(client->stale_counter(), 0);
        // The integer form, which also puts the shared client back to unit 18.
        client->connect(18, "/dev/nimbo-no-such-port");
        QCOMPARE(client->unit(), 18);
    }

    void rtuRoundTripOverAPseudoTerminal()
    {
        // A second simulator answers over a pseudo-terminal, so the serial path is exercised
        // without a hardware port.
        nimbo::sim::SimulatorOptions options;
        options.rtuPty = true;
        nimbo::sim::Simulator rtu(options);
        std::string error;
        QVERIFY2(rtu.start(&error), error.c_str());
        client->connect(18, QString::fromStdString(rtu.ptyPath()));
        QVERIFY(client->connected());
        client->flush();  // a pseudo-terminal may hold bytes from before
        QCOMPARE(client->getData(), 0);
        QCOMPARE(client->provideData().ParamDict.size(), size_t(24));
        client->set_Nimbo_password(level5());
        QCOMPARE(client->zero_CH4_sensor(), CommandResult::Sent);
        const auto log = rtu.writeLog();
        // Open, command and close, so index 1 is the zero command.
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(log[1].address, 41);
        QCOMPARE(log[1].values, std::vector<uint16_t>{28003});
        // The client outlives rtu, so the link is closed while its other end still exists.
        client->disconnect();
    }
};

QTEST_GUILESS_MAIN(TestClientPolling)
#include "test_client_polling.moc"
