// The simulator in-process on an ephemeral port, driven by a plain libmodbus master.
#include "FloatUtility.h"
#include "ModbusMaster.h"
#include "Simulator.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>
#include <memory>

using nimbo::sim::Simulator;
using nimbo::sim::SimulatorOptions;
using Words = std::vector<uint16_t>;

namespace {

double realAt(const Words& image, int address)
{
    return FloatUtility::bits16_to_float(image[size_t(address)], image[size_t(address) + 1]);
}

// Six ASCII characters, two per register, the first of each pair in the low byte.
Words passwordWords(const char* text)
{
    Words words(3, 0);
    for (int i = 0; i < 6 && text[i]; ++i)
        words[size_t(i / 2)] |= uint16_t(uint8_t(text[i]) << (i % 2 ? 8 : 0));
    return words;
}

// A real in holding word order: high word at the lower address.
Words holdingReal(double value)
{
    const auto pair = FloatUtility::float_to_16bits(value);
    return {pair->second, pair->first};
}

}  // namespace

class TestSimulator : public QObject {
    Q_OBJECT

    std::unique_ptr<Simulator> sim;

    ModbusMaster startAndConnect(SimulatorOptions options = {}, int unit = 18)
    {
        options.tcpPort = 0;
        sim = std::make_unique<Simulator>(options);
        std::string error;
        if (!sim->start(&error))
            qFatal("simulator did not start: %s", error.c_str());
        auto master = ModbusMaster::tcp(sim->tcpPort(), unit);
        if (!master.connect())
            qFatal("cannot connect to the simulator");
        return master;
    }

    static bool openWindow(ModbusMaster& master, const char* level = "LEVEL3")
    {
        return master.write(100, passwordWords(level));
    }

private slots:
    void cleanup() { sim.reset(); }

    void imageIsConsistent()
    {
        auto master = startAndConnect();
        const auto image = master.readImage();
        QVERIFY(image);
        QCOMPARE(image->size(), size_t(300));
        const double wis = realAt(*image, 0), hs = realAt(*image, 2), hi = realAt(*image, 4);
        const double density = realAt(*image, 6), relative = realAt(*image, 8), wii = realAt(*image, 18);
        QVERIFY2(hs > 35 && hs < 48, qPrintable(QString::number(hs)));
        QVERIFY(hi < hs && hi > 0.85 * hs);
        QVERIFY(relative > 0.55 && relative < 0.7);
        QVERIFY(density > 0.7 && density < 0.9);
        QVERIFY(std::fabs(wis - hs / std::sqrt(relative)) < 1e-5 * wis);
        QVERIFY(std::fabs(wii - hi / std::sqrt(relative)) < 1e-5 * wii);
        const double z = realAt(*image, 30), methaneNumber = realAt(*image, 36);
        QVERIFY(z > 0.99 && z < 1.0);
        QVERIFY(methaneNumber > 60 && methaneNumber < 100);
        QCOMPARE((*image)[20], uint16_t(1));
        QCOMPARE(realAt(*image, 21), 15.0);
        QCOMPARE(realAt(*image, 23), 0.0);
        QCOMPARE((*image)[29] & 0x3F, 12);
        QCOMPARE((*image)[68], uint16_t(404));
        QCOMPARE((*image)[71], uint16_t(18));
        QCOMPARE(realAt(*image, 74), 1234567.0);
        QCOMPARE(FloatUtility::bits16_to_ulong((*image)[144], (*image)[145]), 987654321u);
        QCOMPARE((*image)[194], uint16_t(0x0001));  // TC ID words of firmware 4xx
        QCOMPARE((*image)[199], uint16_t(0x2300));
        QVERIFY((*image)[48] >= 2024 && (*image)[49] >= 1 && (*image)[49] <= 12);
        QVERIFY(realAt(*image, 175) != 0.0);  // raw data present
    }

    void firmwareThreeCarriesTcIdLow()
    {
        SimulatorOptions options;
        options.firmware = 312;
        auto master = startAndConnect(options);
        const auto image = master.readImage();
        QVERIFY(image);
        QCOMPARE((*image)[68], uint16_t(312));
        QCOMPARE((*image)[41], uint16_t(0x2345));
        QCOMPARE((*image)[194], uint16_t(0));
    }

    void unitConversion_data()
    {
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<int>("reference");
        QTest::addColumn<double>("factor");  // Hs relative to MJ/m3 at [15:0]
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::newRow("kWh") << 2 << 2 << 1 / 3.6 << 15.0 << 0.0;
        QTest::newRow("Btu") << 3 << 2 << 26.839 << 15.0 << 0.0;
        QTest::newRow("therm") << 4 << 2 << 2.6845e-4 << 15.0 << 0.0;
        QTest::newRow("MJ 15/15") << 1 << 4 << 273.15 / 288.15 << 15.0 << 15.0;
        QTest::newRow("Btu 60F") << 3 << 7 << 26.839 * 273.15 / 288.706 << 60.0 << 14.696;
    }
    void unitConversion()
    {
        QFETCH(int, unitCode);
        QFETCH(int, reference);
        QFETCH(double, factor);
        QFETCH(double, t1);
        QFETCH(double, t2);
        auto master = startAndConnect();
        const auto before = master.readInput(0, 25);
        QVERIFY(before);
        QVERIFY(openWindow(master));
        QVERIFY(master.write(0, {uint16_t(unitCode), uint16_t(reference)}));
        const auto after = master.readInput(0, 25);
        QVERIFY(after);
        QCOMPARE((*after)[20], uint16_t(unitCode));
        QCOMPARE(realAt(*after, 21), double(float(t1)));
        QCOMPARE(realAt(*after, 23), double(float(t2)));
        // Combustion temperature and Z move the ratio slightly; the live drift within a read is tiny.
        const double ratio = realAt(*after, 2) / realAt(*before, 2);
        QVERIFY2(std::fabs(ratio / factor - 1) < 3e-3, qPrintable(QString::number(ratio / factor)));
    }

    void answersOnlyItsUnit()
    {
        auto master = startAndConnect();
        auto other = ModbusMaster::tcp(sim->tcpPort(), 17);
        QVERIFY(other.connect());
        other.setTimeout(300);
        QVERIFY(!other.readInput(0, 10));
        QVERIFY(master.readInput(0, 10));
        // A new address takes effect after the answer to its own write.
        QVERIFY(openWindow(master));
        QVERIFY(master.write(49, {17}));
        QVERIFY(other.readHolding(49, 1));
        QCOMPARE(other.readInput(71, 1)->at(0), uint16_t(17));
        master.setTimeout(300);
        QVERIFY(!master.readInput(0, 10));
    }

    void passwordCheck_data()
    {
        QTest::addColumn<QByteArray>("interface");
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<int>("result");
        QTest::newRow("level 0") << QByteArray("123456") << QByteArray("LEVEL0") << 100;
        QTest::newRow("level 3") << QByteArray("123456") << QByteArray("LEVEL3") << 103;
        QTest::newRow("level 5") << QByteArray("123456") << QByteArray("LEVEL5") << 105;
        QTest::newRow("wrong interface") << QByteArray("654321") << QByteArray("LEVEL5") << 222;
        QTest::newRow("both wrong") << QByteArray("abcdef") << QByteArray("abcdef") << 222;
        QTest::newRow("wrong level") << QByteArray("123456") << QByteArray("LEVEL9") << 111;
        QTest::newRow("bytes swapped") << QByteArray("214365") << QByteArray("LEVEL1") << 222;
    }
    void passwordCheck()
    {
        QFETCH(QByteArray, interface);
        QFETCH(QByteArray, level);
        QFETCH(int, result);
        auto master = startAndConnect();
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(0));
        // The order of the tool's login: level password, interface password, then six zeros.
        QVERIFY(master.write(109, passwordWords(level.constData())));
        QVERIFY(master.write(106, passwordWords(interface.constData())));
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(result));
        QVERIFY(master.write(106, Words(6, 0)));
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(result));
    }

    void passwordWordOrder()
    {
        // "ab" is 0x6261: the first character sits in the low byte.
        QCOMPARE(passwordWords("ab").at(0), uint16_t(0x6261));
    }

    void protectedWritesNeedTheWindow()
    {
        auto master = startAndConnect();
        QVERIFY(!master.write(0, {3}));
        QCOMPARE(master.lastError(), EMBXILADD);
        QVERIFY(!openWindow(master, "LEVEL9") || !master.write(0, {3}));  // a wrong password opens nothing
        QCOMPARE(master.readHolding(0, 1)->at(0), uint16_t(1));
        QVERIFY(openWindow(master, "LEVEL0"));
        QVERIFY(master.write(0, {3}));
        QCOMPARE(master.readInput(20, 1)->at(0), uint16_t(3));
        QVERIFY(master.write(100, {0, 0, 0}));
        QVERIFY(!master.write(0, {2}));
        QCOMPARE(master.readInput(20, 1)->at(0), uint16_t(3));
        // Codes outside their table are refused even with the window open.
        QVERIFY(openWindow(master));
        QVERIFY(!master.write(0, {5}));
        QCOMPARE(master.lastError(), EMBXILVAL);
    }

    void externalInputsNeedNoWindow()
    {
        auto master = startAndConnect();
        Words values = holdingReal(1.0);
        for (double v : {2.0, 0.5})
            for (auto w : holdingReal(v))
                values.push_back(w);
        QVERIFY(master.write(73, values));
        const auto back = master.readInput(277, 6);
        QVERIFY(back);
        QCOMPARE(realAt(*back, 0), 1.0);
        QCOMPARE(realAt(*back, 2), 2.0);
        QCOMPARE(realAt(*back, 4), 0.5);
    }

    void configurationIsReflected()
    {
        auto master = startAndConnect();
        QVERIFY(openWindow(master));
        QVERIFY(master.write(2, {2, 30, 1, 5}));
        QVERIFY(master.write(18, {6}));
        QVERIFY(master.write(19, {1}));
        QVERIFY(master.write(30, {812, 3990}));
        QVERIFY(master.write(34, {9}));
        Words bounds = holdingReal(60.0);
        for (auto w : holdingReal(95.5))
            bounds.push_back(w);
        QVERIFY(master.write(35, bounds));
        QVERIFY(master.write(39, holdingReal(60.0)));
        QVERIFY(master.write(112, {0x0012, 0xD687}));  // 1234567 as uint32, high word first
        QVERIFY(master.write(10, {2023, 12, 31, 23, 59, 58}));
        const auto image = master.readInput(0, 100);
        QVERIFY(image);
        QCOMPARE(Words(image->begin() + 25, image->begin() + 29), (Words{2, 30, 1, 5}));
        QCOMPARE((*image)[67], uint16_t(6));
        QCOMPARE((*image)[39], uint16_t(1));
        QCOMPARE((*image)[64], uint16_t(812));
        QCOMPARE((*image)[65], uint16_t(3990));
        QCOMPARE((*image)[66], uint16_t(9));
        QCOMPARE(realAt(*image, 62), 60.0);
        QCOMPARE(realAt(*image, 60), 95.5);
        QCOMPARE(realAt(*image, 54), 60.0);
        QCOMPARE(realAt(*image, 74), 1234567.0);
        QCOMPARE(Words(image->begin() + 48, image->begin() + 51), (Words{2023, 12, 31}));
        // The clock runs on from the time set, across midnight and the year.
        QTRY_COMPARE_WITH_TIMEOUT(master.readInput(48, 6)->at(0), uint16_t(2024), 4000);
        QCOMPARE(*master.readInput(48, 4), (Words{2024, 1, 1, 0}));
        QVERIFY(!master.write(10, {2023, 2, 30, 0, 0, 0}));  // no such day
    }

    void calibrationFlags_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<double>("spanGas");
        QTest::addColumn<int>("statusRegister");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<bool>("done");
        QTest::newRow("zero CO2") << 28001 << 0.0 << 47 << 0x2000 << false << true;
        QTest::newRow("span CO2") << 28002 << 2.5 << 47 << 0x4000 << false << true;
        QTest::newRow("span CO2 without gas") << 28002 << 0.0 << 47 << 0x4000 << false << false;
        QTest::newRow("zero CH4") << 28003 << 0.0 << 40 << 0x0002 << false << true;
        QTest::newRow("span CH4") << 28004 << 99.5 << 40 << 0x0004 << false << true;
        QTest::newRow("span CH4 impossible gas") << 28004 << 150.0 << 40 << 0x0004 << false << false;
        QTest::newRow("zero CO2, faulty sensor") << 28001 << 0.0 << 47 << 0x2000 << true << false;
        QTest::newRow("span CH4, faulty sensor") << 28004 << 2.5 << 40 << 0x0004 << true << false;
    }
    void calibrationFlags()
    {
        QFETCH(int, command);
        QFETCH(double, spanGas);
        QFETCH(int, statusRegister);
        QFETCH(int, bit);
        QFETCH(bool, faulty);
        QFETCH(bool, done);
        SimulatorOptions options;
        options.timeScale = 4;  // a quarter of a second instead of one
        if (faulty)
            options.startCommands.push_back("calibration fail");
        auto master = startAndConnect(options);
        QVERIFY(openWindow(master));
        QVERIFY(master.write(52, holdingReal(spanGas)));
        QVERIFY(master.write(41, {uint16_t(command)}));
        QVERIFY(master.write(100, {0, 0, 0}));
        QCOMPARE(master.readInput(statusRegister, 1)->at(0) & bit, 0);
        // The device clears the command register when the run has finished, done or not.
        QTRY_COMPARE_WITH_TIMEOUT(master.readHolding(41, 1).value_or(std::vector<uint16_t>{1}).at(0), uint16_t(0),
                                  10000);
        QCOMPARE((master.readInput(statusRegister, 1)->at(0) & bit) != 0, done);
    }

    void boostSetsStatusBit()
    {
        SimulatorOptions options;
        options.timeScale = 300;  // one second instead of five minutes
        auto master = startAndConnect(options);
        QCOMPARE(master.readInput(46, 1)->at(0), uint16_t(0));
        QVERIFY(openWindow(master));
        QVERIFY(master.write(16, {1}));
        QCOMPARE(master.readInput(46, 1)->at(0), uint16_t(0x8000));
        QTRY_COMPARE_WITH_TIMEOUT(master.readInput(46, 1)->at(0), uint16_t(0), 3000);
    }

    void validationOutputsSwitch()
    {
        auto master = startAndConnect();
        QCOMPARE(realAt(*master.readInput(96, 4), 0), 0.0);
        QVERIFY(openWindow(master));
        QVERIFY(master.write(104, {1}));
        const auto on = master.readInput(84, 16);
        for (int offset : {0, 2, 12, 14})
            QVERIFY(realAt(*on, offset) > 0.5);
        QVERIFY(master.write(104, {0}));
        QCOMPARE(realAt(*master.readInput(96, 4), 0), 0.0);
    }

    void faultSilentAndLatency()
    {
        auto master = startAndConnect();
        master.setTimeout(300);
        QVERIFY(sim->command("silent on"));
        QVERIFY(!master.readInput(0, 100));
        QVERIFY(sim->command("silent off"));
        QVERIFY(master.readInput(0, 100));
        QVERIFY(sim->command("latency 200"));
        master.setTimeout(1000);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(master.readInput(0, 100));
        QVERIFY(timer.elapsed() >= 190);
    }

    void faultExceptionBlock()
    {
        auto master = startAndConnect();
        QVERIFY(sim->command("exception 1 on"));
        QVERIFY(master.readInput(0, 100));
        QVERIFY(!master.readInput(100, 100));
        QCOMPARE(master.lastError(), EMBXSFAIL);
        QVERIFY(!master.readInput(95, 10));  // touches block 1
        QVERIFY(master.readInput(200, 100));
        QVERIFY(sim->command("exception 1 off"));
        QVERIFY(master.readImage());
    }

    void faultClose()
    {
        auto master = startAndConnect();
        QVERIFY(master.readInput(0, 10));
        QVERIFY(sim->command("close"));  // returns once the connection is closed
        QVERIFY(!master.readInput(0, 10));
        auto again = ModbusMaster::tcp(sim->tcpPort(), 18);
        QVERIFY(again.connect());
        QVERIFY(again.readInput(0, 10));
    }

    void faultValues()
    {
        auto master = startAndConnect();
        QVERIFY(sim->command("serial 7654321"));
        QCOMPARE(realAt(*master.readInput(74, 2), 0), 7654321.0);
        QVERIFY(sim->command("float 2 nan"));
        QVERIFY(std::isnan(realAt(*master.readInput(2, 2), 0)));
        QVERIFY(sim->command("float 74 -inf"));
        QCOMPARE(realAt(*master.readInput(74, 2), 0), -INFINITY);
        QVERIFY(sim->command("input 66 99"));
        QCOMPARE(master.readInput(66, 1)->at(0), uint16_t(99));
        QVERIFY(sim->command("release 2"));
        QVERIFY(std::isfinite(realAt(*master.readInput(2, 2), 0)));
        QVERIFY(sim->command("release all"));
        QCOMPARE(master.readInput(66, 1)->at(0), uint16_t(2));
        QCOMPARE(realAt(*master.readInput(74, 2), 0), 7654321.0);
    }

    void controlCommandErrors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << "explode";
        QTest::newRow("empty") << "";
        QTest::newRow("block out of range") << "exception 3 on";
        QTest::newRow("bad switch") << "silent maybe";
        QTest::newRow("float beyond single") << "float 2 1e300";
        QTest::newRow("float last register") << "float 299 1";
        QTest::newRow("input too big") << "input 66 65536";
        QTest::newRow("latency negative") << "latency -5";
    }
    void controlCommandErrors()
    {
        QFETCH(QString, line);
        Simulator simulator;
        std::string reply;
        QVERIFY(!simulator.command(line.toStdString(), &reply));
        QVERIFY(!reply.empty());
    }

    void writeLogRecordsExactSequence()
    {
        auto master = startAndConnect();
        QVERIFY(!master.write(0, {2}));
        QVERIFY(openWindow(master, "LEVEL1"));
        QVERIFY(master.write(0, {2, 5}));
        QVERIFY(master.write(100, {0, 0, 0}));
        auto other = ModbusMaster::tcp(sim->tcpPort(), 99);
        QVERIFY(other.connect());
        other.setTimeout(200);
        QVERIFY(!other.write(100, {1, 2, 3}));  // another unit's write never reaches the log
        const auto log = sim->writeLog();
        QCOMPARE(log.size(), size_t(4));
        const Words window = passwordWords("LEVEL1");
        const std::vector<std::pair<int, Words>> expected = {{0, {2}}, {100, window}, {0, {2, 5}}, {100, {0, 0, 0}}};
        for (size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(log[i].unit, 18);
            QCOMPARE(log[i].address, expected[i].first);
            QCOMPARE(log[i].values, expected[i].second);
            QCOMPARE(log[i].accepted, i != 0);
            QVERIFY(i == 0 || log[i].time >= log[i - 1].time);
        }
        sim->clearWriteLog();
        QVERIFY(sim->writeLog().empty());
    }

    void rtuOverPseudoTerminal()
    {
        SimulatorOptions options;
        options.rtuPty = true;
        options.ptyLink =
            QDir::temp().filePath("nimbo-sim-test-%1").arg(QCoreApplication::applicationPid()).toStdString();
        sim = std::make_unique<Simulator>(options);
        std::string error;
        QVERIFY2(sim->start(&error), error.c_str());
        QVERIFY(sim->ptyPath().starts_with("/dev/"));
        QCOMPARE(QFileInfo(QString::fromStdString(options.ptyLink)).symLinkTarget(),
                 QString::fromStdString(sim->ptyPath()));
        auto master = ModbusMaster::rtu(options.ptyLink, 18);
        QVERIFY(master.connect());
        const auto image = master.readImage();
        QVERIFY(image);
        QCOMPARE((*image)[68], uint16_t(404));
        QVERIFY(master.write(109, passwordWords("LEVEL2")));
        QVERIFY(master.write(106, passwordWords("123456")));
        QCOMPARE(master.readInput(70, 1)->at(0), uint16_t(102));
        master.setUnit(19);
        master.setTimeout(300);
        QVERIFY(!master.readInput(0, 10));
        master.setUnit(18);
        QVERIFY(master.readInput(0, 10));
        sim.reset();
        QVERIFY(!QFileInfo(QString::fromStdString(options.ptyLink)).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"
