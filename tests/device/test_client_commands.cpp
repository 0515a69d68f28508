/*
 * Drives a Client against a simulated sensor over TCP and compares the register writes the
 * simulator logged with what each command should send. Most commands are framed by two writes to
 * register 100: the password words open the window for protected registers, and three zeros close
 * it again, also after a refused write. One simulator, console capture and client serve all cases;
 * init() connects anew and empties the log and the console, and cleanup() undoes what a case did
 * to the simulator's answers. The cases run from the normal sequences through late, refused and
 * unencodable writes to a lost connection.
 */
#include "ClientTestAccess.h"
#include "ConnectionError.h"
#include "DeviceTestSupport.h"
#include "ModbusAddress.h"
#include "RegisterMap.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace testsupport;
using Writes = WriteList;  // address, values

namespace {

enum class Command { ZeroCO2, ZeroCH4, SpanCH4, SetTime, ApplyDefaults, ApplyAll, DACCalibration, DACTestOff, Inputs };

// The form's configuration with nothing of the device's left out, and one that fills every
// register the apply can write.
Configuration basicConfiguration()
{
    // avg_granularity, system_serial, modbus_address and the two custom_analog bounds stay unset
    // here, so an apply sends no write to 39, 112, 49, 35 or 37.
    Configuration c;
    c.unit = 1;
    c.reference_condition = 2;
    c.moving_avg_modbus = 0;
    c.moving_avg_number_modbus = 0;
    c.moving_avg_analog = 0;
    c.moving_avg_number_analog = 0;
    c.composition_range = 0;
    c.mn_model = 1;
    c.analog_output = 2;
    return c;
}

Configuration fullConfiguration()
{
    // modbus_address is 18, the unit the client already talks to, so applying it does not move the
    // simulator away from the cases that follow.
    Configuration c;
    c.unit = 3;
    c.reference_condition = 2;
    c.moving_avg_modbus = 1;
    c.moving_avg_number_modbus = 12;
    c.moving_avg_analog = 2;
    c.moving_avg_number_analog = 7;
    c.composition_range = 6;
    c.mn_model = 0;
    c.analog_output = 17;
    c.avg_granularity = 60;
    c.system_serial = 7654321;
    c.modbus_address = 18;
    c.custom_analog_min = 0;
    c.custom_analog_max = 50;
    return c;
}

// Maps a table row's Command to one client call with fixed arguments. The expected writes in the
// tables are worked out from these arguments, so the two have to change together.
CommandResult run(Client& client, Command command)
{
    switch (command) {
    case Command::ZeroCO2: return client.zero_CO2_sensor();
    case Command::ZeroCH4: return client.zero_CH4_sensor();
    case Command::SpanCH4: return client.span_CH4_sensor(1.0);
    case Command::SetTime: return client.setTime(QDateTime(QDate(2024, 7, 4), QTime(9, 5, 0)));
    case Command::ApplyDefaults: return client.apply(basicConfiguration());
    case Command::ApplyAll: return client.apply(fullConfiguration());
    case Command::DACCalibration: return client.set_DAC_calibration(810, 3990);
    case Command::DACTestOff: return client.set_DAC_test_code(800, false);
    case Command::Inputs: return client.apply(ExternalInputs{1, 2, 0.5});
    }
    // Each enumerator returns above; this line only covers a value outside them. Without a default
    // branch the compiler can warn when a new Command has no case.
    return CommandResult::Sent;
}

QList<int> pw()
{
    const auto words = level5();
    return {words[0], words[1], words[2]};
}
const QList<int> closed{0, 0, 0};

}  // namespace

class TestClientCommands : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Members are destroyed in reverse order: the client goes first, then the console capture and
    // the simulator it was connected to, and the directory with the language table last.
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConsoleCapture> console;
    std::unique_ptr<Client> client;

    Writes writes() const { return writeList(*sim); }

private slots:
    void initTestCase()
    {
        QVERIFY(writeLanguageTable(dir.path()));
        ImagePath::setPath(dir.path());
        QVERIFY(Language::instance().loaded());
        client = std::make_unique<Client>();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        console = std::make_unique<ConsoleCapture>();
    }

    void init()
    {
        // Every case gets a new connection, since cleanup() drops the old one. The log and the
        // console are emptied last, so that nothing from connecting or from the case before
        // counts.
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        client->set_Nimbo_password(level5());
        sim->clearWriteLog();
        console->take();
    }

    // Runs after a failed case too: a failing check returns from the test at once, and the shared
    // simulator would otherwise stay slow or silent for the cases that follow.
    void cleanup()
    {
        client->disconnect();
        sim->command("latency 0");
        sim->command("silent off");
    }

    void commandWrites_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Writes>("expected");
        // An empty text in this column means that the console is not checked for the row.
        QTest::addColumn<QString>("printed");
        QTest::newRow("zero CO2") << Command::ZeroCO2 << Writes{{100, pw()}, {41, {28001}}, {100, closed}}
                                  << "Sent zero CO2 command";
        QTest::newRow("zero CH4") << Command::ZeroCH4 << Writes{{100, pw()}, {41, {28003}}, {100, closed}} << "";
        // 1.0 is 0x3F800000; these registers take the high word first, the reverse of the input
        // registers. The gas value goes out twice before the command 28004.
        QTest::newRow("span CH4")
            << Command::SpanCH4
            << Writes{{100, pw()}, {52, {0x3F80, 0}}, {52, {0x3F80, 0}}, {41, {28004}}, {100, closed}} << "";
        QTest::newRow("clock") << Command::SetTime << Writes{{100, pw()}, {10, {2024, 7, 4, 9, 5, 0}}, {100, closed}}
                               << "";
        // Neighbouring values share one write: unit and reference_condition fill 0 and 1, the four
        // averaging values 2 to 5. Registers 18 and 19 still go out separately.
        QTest::newRow("apply without the optional values")
            << Command::ApplyDefaults
            << Writes{{100, pw()}, {0, {1, 2}}, {2, {0, 0, 0, 0}}, {18, {0}}, {19, {1}}, {34, {2}}, {100, closed}}
            << tr("InfoApplyConfig");
        // 60 as a float is 0x42700000 and 50 is 0x42480000, while the serial 7654321 is the
        // integer 0x0074CBB1, split high word first. The new address goes to 49 after the
        // granularity and the serial, and the analog bounds follow it.
        QTest::newRow("apply everything")
            << Command::ApplyAll << Writes{{100, pw()}, {0, {3, 2}},  {2, {1, 12, 2, 7}}, {18, {6}},
                                           {19, {0}},   {34, {17}},   {39, {0x4270, 0}},  {112, {0x0074, 0xCBB1}},
                                           {49, {18}},  {35, {0, 0}}, {37, {0x4248, 0}},  {100, closed}}
            << tr("InfoSetAnalogBounds");
        QTest::newRow("DAC calibration") << Command::DACCalibration
                                         << Writes{{100, pw()}, {30, {810, 3990}}, {100, closed}}
                                         << tr("InfoApplyDACCalibration");
        // The false goes to 32 as 0 before the code 800 goes to 33.
        QTest::newRow("DAC test off") << Command::DACTestOff
                                      << Writes{{100, pw()}, {32, {0}}, {33, {800}}, {100, closed}}
                                      << tr("InfoStoppedAnalogTest");
        // The inputs need no open window: three floats go to 73, 75 and 77 with no write to 100
        // around them.
        QTest::newRow("external inputs without the window")
            << Command::Inputs << Writes{{73, {0x3F80, 0}}, {75, {0x4000, 0}}, {77, {0x3F00, 0}}} << "";
    }
    void commandWrites()
    {
        QFETCH(Command, command);
        QFETCH(Writes, expected);
        QFETCH(QString, printed);
        QCOMPARE(run(*client, command), CommandResult::Sent);
        QCOMPARE(writes(), expected);
        if (!printed.isEmpty())
            QVERIFY2(console->take().contains(printed), qPrintable(printed));
        // 18 is the unit the client starts with; no case here sets another.
        for (const auto& record : sim->writeLog())
            QCOMPARE(record.unit, 18);
    }

    void spanWaitsHalfASecondTwice()
    {
        QCOMPARE(client->span_CO2_sensor(2.5), CommandResult::Sent);
        QCOMPARE(writes(), (Writes{{100, pw()}, {52, {0x4020, 0}}, {52, {0x4020, 0}}, {41, {28002}}, {100, closed}}));
        const auto log = sim->writeLog();
        // log[0] is the open, so the gaps run from the first gas write to the second and from the
        // second to the command. The upper limit leaves 0.3 s for a slow machine.
        for (const size_t i : {size_t(2), size_t(3)}) {
            const double gap = log[i].time - log[i - 1].time;
            QVERIFY2(gap >= 0.49 && gap < 0.8, qPrintable(QString::number(gap)));
        }
        QVERIFY(console->take().contains("Sent span CO2 command"));
        QVERIFY(sim->writeLog().back().accepted);
    }

    // The address, granularity and serial go only with the configuration that carries them.
    void optionalValuesOnlyWhenGiven()
    {
        Configuration configuration = basicConfiguration();
        configuration.modbus_address = 18;
        configuration.avg_granularity = 120;
        QCOMPARE(client->apply(configuration), CommandResult::Sent);
        QVERIFY(writes().contains({49, {18}}));
        QVERIFY(writes().contains({39, {0x42F0, 0}}));
        // The second configuration leaves these values out; the client must not carry them over
        // from the first.
        sim->clearWriteLog();
        QCOMPARE(client->apply(basicConfiguration()), CommandResult::Sent);
        for (const auto& [address, values] : writes())
            QVERIFY(address != 49 && address != 39 && address != 112);
    }

    // A late reply makes the open fail: the device saw it, the client gave up waiting.
    void failedOpen_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Writes>("expected");
        QTest::addColumn<QString>("error");
        QTest::newRow("apply still closes")
            << Command::ApplyDefaults << Writes{{100, pw()}, {100, closed}} << tr("ErrWriteConfig");
        // The late reply may have opened the window after all: it is closed whatever the command.
        QTest::newRow("clock closes too")
            << Command::SetTime << Writes{{100, pw()}, {100, closed}} << tr("ErrWriteTimeDate");
        QTest::newRow("DAC calibration closes")
            << Command::DACCalibration << Writes{{100, pw()}, {100, closed}} << tr("ErrWriteDACCalibration");
        QTest::newRow("DAC test closes") << Command::DACTestOff << Writes{{100, pw()}, {100, closed}}
                                         << tr("ErrWriteDACOverwrite");
    }
    void failedOpen()
    {
        QFETCH(Command, command);
        QFETCH(Writes, expected);
        QFETCH(QString, error);
        // A latency of 700 is longer than the client waits, so the opening write counts as failed
        // although the simulator logs it.
        QVERIFY(sim->command("latency 700"));
        QCOMPARE(run(*client, command), CommandResult::Rejected);
        // The closing write reaches the log only after the simulator has finished with the late
        // answer, so the log is polled for up to 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(writes(), expected, 3000);
        QCOMPARE(console->count(error), 1);
        // The simulator logs a write before it sleeps on the answer: the last late answer must go
        // out, or the next case's requests queue behind it and time out on a slow build. "close"
        // returns once the server has sent it and dropped the connection.
        QVERIFY(sim->command("latency 0"));
        QVERIFY(sim->command("close"));
    }

    // A level password that opens no window: the device refuses the command's first register.
    // The command stops there, closes the window and says which write was refused.
    void refusedWriteIsTheCommandsResult_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("zero CO2") << Command::ZeroCO2 << 41 << QList<int>{28001};
        QTest::newRow("zero CH4") << Command::ZeroCH4 << 41 << QList<int>{28003};
        QTest::newRow("span CH4, no command after the gas") << Command::SpanCH4 << 52 << QList<int>{0x3F80, 0};
        QTest::newRow("clock") << Command::SetTime << 10 << QList<int>{2024, 7, 4, 9, 5, 0};
        QTest::newRow("apply") << Command::ApplyDefaults << 0 << QList<int>{1, 2};
        QTest::newRow("DAC calibration") << Command::DACCalibration << 30 << QList<int>{810, 3990};
        QTest::newRow("DAC test") << Command::DACTestOff << 32 << QList<int>{0};
    }
    void refusedWriteIsTheCommandsResult()
    {
        QFETCH(Command, command);
        QFETCH(int, refused);
        QFETCH(QList<int>, values);
        const auto wrong = passwordRegisters("WRONG9");
        client->set_Nimbo_password(wrong);
        QCOMPARE(run(*client, command), CommandResult::Rejected);
        const QList<int> opened{wrong[0], wrong[1], wrong[2]};
        // The list ends after one refused write: the span case sends the gas value once, without
        // the repeat or the command 28004.
        QCOMPARE(writes(), (Writes{{100, opened}, {refused, values}, {100, closed}}));
        const auto log = sim->writeLog();
        // Refused writes are logged too, with accepted false; index 0 is the open.
        QVERIFY(!log[1].accepted);
        const auto failure = client->last_write_failure();
        QVERIFY(failure);
        QCOMPARE(failure->stage, WriteFailure::Stage::Write);
        QCOMPARE(failure->address, refused);
        const QString printed = console->take();
        // Only the message text before its first % placeholder is compared, followed by a space
        // and the register, so for the zero commands it ends in 41.
        QVERIFY2(printed.contains(testsupport::tr("ErrWriteRefused").section('%', 0, 0).trimmed() + " "
                                  + QString::number(refused)),
                 qPrintable(printed));
        QVERIFY(!printed.contains("Sent zero CO2 command"));
        QVERIFY(!printed.contains(testsupport::tr("InfoStoppedAnalogTest")));
        // The bus has to be released on this early way out too, since the same client sends again
        // below.
        QVERIFY(ClientTestAccess::bus_free(*client));

        // With the right password the same command goes through and leaves no failure behind.
        client->set_Nimbo_password(level5());
        QCOMPARE(run(*client, command), CommandResult::Sent);
        QVERIFY(!client->last_write_failure());
    }

    // The device's own address: 1-247, found again over a serial line; over TCP the unit 255 too.
    void addressRule_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("0, the broadcast") << 0 << false << false << false;
        QTest::newRow("1") << 1 << true << true << true;
        QTest::newRow("247") << 247 << true << true << true;
        QTest::newRow("248, reserved") << 248 << false << false << false;
        QTest::newRow("255") << 255 << false << false << true;
        QTest::newRow("256") << 256 << false << false << false;
        QTest::newRow("-1") << -1 << false << false << false;
    }
    void addressRule()
    {
        QFETCH(int, address);
        QFETCH(bool, device);
        QFETCH(bool, serial);
        QFETCH(bool, tcp);
        // isDeviceAddress and the serial form of unit_usable agree in every row; only the TCP
        // form, chosen by true, also takes 255.
        QCOMPARE(ModbusAddress::isDeviceAddress(address), device);
        QCOMPARE(Client::unit_usable(address, false), serial);
        QCOMPARE(Client::unit_usable(address, true), tcp);
    }

    void notConnectedWritesNothing_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("printed");
        QTest::newRow("zero CO2") << Command::ZeroCO2 << 1;
        QTest::newRow("span CH4") << Command::SpanCH4 << 1;
        QTest::newRow("clock") << Command::SetTime << 1;
        QTest::newRow("apply") << Command::ApplyDefaults << 1;
        QTest::newRow("DAC calibration") << Command::DACCalibration << 1;
        QTest::newRow("DAC test") << Command::DACTestOff << 1;
        QTest::newRow("inputs, silently") << Command::Inputs << 0;
    }
    void notConnectedWritesNothing()
    {
        QFETCH(Command, command);
        QFETCH(int, printed);
        // init() has connected, so the link is dropped first. A client that knows it is
        // disconnected returns NotConnected, whereas a connection lost during use ends in an
        // exception.
        client->disconnect();
        QCOMPARE(run(*client, command), CommandResult::NotConnected);
        QCOMPARE(console->count(tr("ConnectFirstText")), printed);
        QVERIFY(writes().isEmpty());
    }

    void encodingFailureClosesAndFrees()
    {
        // 1e39 is above the largest float, about 3.4e38. The span command opens the window before
        // the gas value fails to encode, so the log shows the open and the close with nothing
        // between.
        QCOMPARE(client->span_CO2_sensor(1e39), CommandResult::EncodingFailed);
        QCOMPARE(writes(), (Writes{{100, pw()}, {100, closed}}));
        QVERIFY(ClientTestAccess::bus_free(*client));

        // A configuration is checked whole before its first write: nothing of it goes out.
        for (const auto& refuse : std::initializer_list<std::function<void(Configuration&)>>{
                 [](Configuration& c) { c.system_serial = 4294967296LL; },
                 [](Configuration& c) { c.custom_analog_max = 1e39; }, [](Configuration& c) { c.unit = 70000; }}) {
            // Each lambda spoils one value: 4294967296 is 2^32, one more than 32 bits hold, 1e39
            // exceeds a float, and 70000 exceeds the 65535 of one register. The other values stay
            // valid, so a write of any of them would show in the log.
            sim->clearWriteLog();
            Configuration configuration = basicConfiguration();
            configuration.modbus_address = 18;
            refuse(configuration);
            QCOMPARE(client->apply(configuration), CommandResult::EncodingFailed);
            QCOMPARE(writes(), Writes{});
            QVERIFY(ClientTestAccess::bus_free(*client));
        }

        sim->clearWriteLog();
        // These commands find the bad value before they open the window: 70000 and -1 do not fit a
        // register, and not even the password is written.
        QCOMPARE(client->set_DAC_test_code(70000, true), CommandResult::EncodingFailed);
        QCOMPARE(client->set_DAC_calibration(800, -1), CommandResult::EncodingFailed);
        // The inputs go out all three or not at all: the last one cannot be encoded.
        QCOMPARE(client->apply(ExternalInputs{1, 2, 1e39}), CommandResult::EncodingFailed);
        QCOMPARE(writes(), Writes{});
    }

    // An external input the sensor does not answer for is no success: the command stops there,
    // names the register and leaves the bus free.
    void unansweredInputIsNoSuccess()
    {
        console->take();
        // The simulator stays connected but does not answer, so the write fails by waiting in vain
        // instead of by a refusal.
        sim->command("silent on");
        const CommandResult result = client->apply(ExternalInputs{1, 2, 0.5});
        sim->command("silent off");
        QCOMPARE(result, CommandResult::Rejected);
        const auto failure = client->last_write_failure();
        QVERIFY(failure);
        QCOMPARE(failure->address, RegisterMap::ExtH2WIS);
        const QString printed = console->take();
        QVERIFY2(printed.contains(testsupport::tr("ErrWriteRefused").section('%', 0, 0).trimmed() + " "
                                  + QString::number(RegisterMap::ExtH2WIS)),
                 qPrintable(printed));
        QVERIFY(ClientTestAccess::bus_free(*client));
        client->flush();  // the late replies of the silent spell
        QCOMPARE(client->apply(ExternalInputs{1, 2, 0.5}), CommandResult::Sent);
        QVERIFY(!client->last_write_failure());
    }

    // Values left out split the runs of registers around them.
    void leftOutValuesAreNotWritten()
    {
        Configuration configuration = basicConfiguration();
        configuration.unit = 3;
        configuration.moving_avg_modbus = 1;
        configuration.moving_avg_analog = 1;
        configuration.moving_avg_number_analog = 7;
        configuration.custom_analog_max = 50;
        configuration.reference_condition.reset();
        configuration.moving_avg_number_modbus.reset();
        configuration.mn_model.reset();
        QCOMPARE(client->apply(configuration), CommandResult::Sent);
        // Register 1 is left out, so 0 goes alone; register 3 is left out, so 2 goes alone and 4
        // and 5 go together. 19 disappears, and of the analog bounds only the upper one at 37 is
        // written.
        QCOMPARE(
            writes(),
            (Writes{
                {100, pw()}, {0, {3}}, {2, {1}}, {4, {1, 7}}, {18, {0}}, {34, {2}}, {37, {0x4248, 0}}, {100, closed}}));
        QCOMPARE(console->count(tr("InfoSetAnalogBounds")), 1);
        sim->clearWriteLog();
        // Without a manual range neither value of it goes, and nothing says so.
        console->take();
        QCOMPARE(client->apply(basicConfiguration()), CommandResult::Sent);
        for (const auto& [address, values] : writes())
            QVERIFY(address != 35 && address != 37);
        QCOMPARE(console->count(tr("InfoSetAnalogBounds")), 0);
    }

    void lostConnectionLeavesTheBusFree()
    {
        QCOMPARE(client->getData(), 0);  // the simulator has taken the connection
        QVERIFY(sim->command("close"));  // returns once the connection is closed
        // A lost connection comes out as an exception, not as a CommandResult, and the bus has to
        // be released on that way out as well.
        QVERIFY_THROWS_EXCEPTION(ConnectionError, client->zero_CO2_sensor());
        QVERIFY(ClientTestAccess::bus_free(*client));
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QCOMPARE(client->getData(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClientCommands)
#include "test_client_commands.moc"
