#include "SensorDevice.h"

#include "GasModel.h"
#include "RegisterEncoding.h"

#include <cmath>
#include <ctime>
#include <random>
#include <sstream>

namespace nimbo::sim {
namespace {

namespace chr = std::chrono;

// Calibration commands at holding register 41 and where the device reports their result.
constexpr uint16_t zeroCo2 = 28001, spanCo2 = 28002, zeroCh4 = 28003, spanCh4 = 28004;
constexpr uint16_t boostBit = 0x8000;
constexpr uint16_t co2ZeroedBit = 0x2000, co2SpannedBit = 0x4000;
constexpr uint16_t ch4ZeroedBit = 0x0002, ch4SpannedBit = 0x0004;
constexpr double boostSeconds = 300.0;
constexpr double calibrationSeconds = 1.0;

// Noise in [-1, 1], the same for every read within one second.
double noiseAt(double now, uint32_t stream)
{
    std::mt19937 generator(uint32_t(std::floor(now)) * 7919u + stream);
    return std::uniform_real_distribution<double>(-1.0, 1.0)(generator);
}

chr::sys_seconds localNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const chr::year_month_day date{chr::year(local.tm_year + 1900), chr::month(unsigned(local.tm_mon + 1)),
                                   chr::day(unsigned(local.tm_mday))};
    return chr::sys_days(date) + chr::hours(local.tm_hour) + chr::minutes(local.tm_min) + chr::seconds(local.tm_sec);
}

bool firmwareMajorThree(int firmware) { return std::to_string(firmware).starts_with('3'); }

}  // namespace

SensorDevice::SensorDevice(const SimulatorOptions& opts)
    : options(opts), passwords(opts.interfacePassword, opts.levelPasswords), clockBase(localNow())
{
    holding[0] = 1;  // MJ/m3
    holding[1] = 2;  // 15 degC / 0 degC
    holding[2] = 1;  // Modbus moving average on, 10 samples
    holding[3] = 10;
    holding[4] = 0;  // analog moving average off
    holding[5] = 10;
    holding[18] = 0;
    holding[19] = 0;
    holding[30] = 800;  // DAC counts for 4 and 20 mA
    holding[31] = 4000;
    holding[34] = 2;  // Hs on the analog output
    auto putHoldingReal = [this](int address, double value) {
        const auto words = RegisterEncoding::realWords(value);
        holding[size_t(address)] = words->high;
        holding[size_t(address) + 1] = words->low;
    };
    putHoldingReal(35, 30.0);
    putHoldingReal(37, 50.0);
    putHoldingReal(39, 30.0);
    holding[49] = uint16_t(opts.unit);
    holding[112] = uint16_t(opts.serialNumber >> 16);
    holding[113] = uint16_t(opts.serialNumber & 0xFFFF);
    buildImage(0);
}

bool SensorDevice::isProtected(int address)
{
    // The external inputs, the password window itself and the login registers take writes
    // without an open window.
    return !((address >= 73 && address <= 78) || (address >= 100 && address <= 102)
             || (address >= 106 && address <= 111));
}

bool SensorDevice::validValue(int address, uint16_t value)
{
    struct Range {
        int first, last;
    };
    static const std::map<int, Range> coded = {
        {0, {1, 4}},  {1, {1, 10}}, {2, {0, 2}},   {4, {0, 2}},    {18, {0, 34}},
        {19, {0, 1}}, {32, {0, 1}}, {34, {1, 17}}, {49, {1, 255}}, {104, {0, 1}},
    };
    if (address == 41)
        return value == 0 || (value >= zeroCo2 && value <= spanCh4);
    const auto range = coded.find(address);
    return range == coded.end() || (value >= range->second.first && value <= range->second.last);
}

double SensorDevice::holdingReal(int address) const
{
    return RegisterEncoding::real({holding[size_t(address) + 1], holding[size_t(address)]});
}

uint32_t SensorDevice::holdingUint32(int address) const
{
    return RegisterEncoding::integer({holding[size_t(address) + 1], holding[size_t(address)]});
}

void SensorDevice::putReal(int address, double value)
{
    const auto words = RegisterEncoding::realWords(value).value_or(RegisterEncoding::Words{});
    input[size_t(address)] = words.low;
    input[size_t(address) + 1] = words.high;
}

void SensorDevice::putUint32(int address, uint32_t value)
{
    const auto words = RegisterEncoding::integerWords(value);
    input[size_t(address)] = words.low;
    input[size_t(address) + 1] = words.high;
}

SensorDevice::WriteOutcome SensorDevice::write(int address, const std::vector<uint16_t>& values, double now)
{
    const int last = address + int(values.size()) - 1;
    if (values.empty() || address < 0 || last >= holdingCount)
        return WriteOutcome::IllegalAddress;
    refresh(now);
    const bool windowOpen = passwords.level({holding[100], holding[101], holding[102]}).has_value();
    for (int a = address; a <= last; ++a) {
        if (isProtected(a) && !windowOpen)
            return WriteOutcome::WindowClosed;
        if (!validValue(a, values[size_t(a - address)]))
            return WriteOutcome::BadValue;
    }
    const auto before = holding;
    std::copy(values.begin(), values.end(), holding.begin() + address);
    if (address <= 15 && last >= 10 && !setClock(now)) {
        holding = before;
        return WriteOutcome::BadValue;
    }
    applyEffects(address, last, now);
    buildImage(now);
    return WriteOutcome::Accepted;
}

bool SensorDevice::setClock(double now)
{
    const chr::year_month_day date{chr::year(holding[10]), chr::month(holding[11]), chr::day(holding[12])};
    if (!date.ok() || holding[13] > 23 || holding[14] > 59 || holding[15] > 59)
        return false;
    clockBase = chr::sys_days(date) + chr::hours(holding[13]) + chr::minutes(holding[14]) + chr::seconds(holding[15]);
    clockSetAt = now;
    return true;
}

void SensorDevice::applyEffects(int first, int last, double now)
{
    auto touched = [&](int a) { return a >= first && a <= last; };
    if (touched(16) && holding[16] == 1) {
        boostUntil = now + boostSeconds / options.timeScale;
        holding[16] = 0;
    }
    if (touched(41) && holding[41] != 0) {
        PendingCommand command{holding[41], now + calibrationSeconds / options.timeScale, !calibrationFault};
        // A span needs a span gas concentration the sensor can believe.
        if (command.code == spanCo2 || command.code == spanCh4) {
            const double gas = holdingReal(52);
            command.plausible = command.plausible && std::isfinite(gas) && gas > 0.0 && gas <= 100.0;
        }
        // A new run withdraws the previous result until it has finished.
        (command.code == zeroCo2   ? co2Zeroed
         : command.code == spanCo2 ? co2Spanned
         : command.code == zeroCh4 ? ch4Zeroed
                                   : ch4Spanned) = false;
        pending.push_back(command);
    }
    const bool loginTouched = first <= 111 && last >= 106;
    const PasswordCheck::Words interfaceWords{holding[106], holding[107], holding[108]};
    const PasswordCheck::Words levelWords{holding[109], holding[110], holding[111]};
    // Clearing the login registers keeps the last result; the check runs once both are given.
    if (loginTouched && interfaceWords != PasswordCheck::Words{} && levelWords != PasswordCheck::Words{})
        passwordResult = passwords.loginResult(interfaceWords, levelWords);
}

void SensorDevice::runPending(double now)
{
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        const bool done = it->plausible;
        switch (it->code) {
        case zeroCo2: co2Zeroed = done; break;
        case spanCo2: co2Spanned = done; break;
        case zeroCh4: ch4Zeroed = done; break;
        case spanCh4: ch4Spanned = done; break;
        default: break;
        }
        if (holding[41] == it->code)
            holding[41] = 0;
        it = pending.erase(it);
    }
}

void SensorDevice::refresh(double now)
{
    runPending(now);
    buildImage(now);
}

void SensorDevice::buildImage(double now)
{
    input.fill(0);
    const double noise = noiseAt(now, 1);
    const auto reference = GasModel::reference(holding[1]).value_or(*GasModel::reference(1));
    const int unitCode = GasModel::validUnit(holding[0]) ? holding[0] : 1;
    const double celsius = 22.0 + 1.5 * std::sin(now / 900.0) + 0.05 * noiseAt(now, 2);
    const double mbar = 1013.0 + 4.0 * std::sin(now / 1300.0) + 0.3 * noiseAt(now, 3);
    const auto gas = GasModel::values(GasModel::composition(now + options.gasLead, noise), unitCode, reference, celsius, mbar);

    putReal(0, gas.wis);
    putReal(2, gas.hs);
    putReal(4, gas.hi);
    putReal(6, gas.density);
    putReal(8, gas.relativeDensity);
    putReal(10, gas.temperature);
    putReal(12, gas.pressure);
    putReal(14, gas.carbonDioxide);
    putReal(16, gas.hydrogen);
    putReal(18, gas.wii);
    input[20] = holding[0];
    putReal(21, reference.t1);
    putReal(23, reference.t2);
    for (int i = 0; i < 4; ++i)
        input[size_t(25 + i)] = holding[size_t(2 + i)];
    input[29] = uint16_t(options.build & 0x3F);
    putReal(30, gas.z);
    putReal(32, gas.afr);
    putReal(36, gas.methaneNumber);
    input[38] = uint16_t(options.viscositySensorId);
    input[39] = holding[19];
    const size_t tcIdAt = firmwareMajorThree(options.firmware) ? 40 : 194;
    std::copy(options.tcId.begin(), options.tcId.end(), input.begin() + long(tcIdAt));
    input[40] = uint16_t(input[40] | (ch4Zeroed ? ch4ZeroedBit : 0) | (ch4Spanned ? ch4SpannedBit : 0));
    input[46] = now < boostUntil ? boostBit : 0;
    input[47] = uint16_t((co2Zeroed ? co2ZeroedBit : 0) | (co2Spanned ? co2SpannedBit : 0));

    const auto clock = clockBase + chr::seconds(long(std::floor(now - clockSetAt)));
    const auto day = chr::floor<chr::days>(clock);
    const chr::year_month_day date{day};
    const chr::hh_mm_ss time{clock - day};
    input[48] = uint16_t(int(date.year()));
    input[49] = uint16_t(unsigned(date.month()));
    input[50] = uint16_t(unsigned(date.day()));
    input[51] = uint16_t(time.hours().count());
    input[52] = uint16_t(time.minutes().count());
    input[53] = uint16_t(time.seconds().count());

    putReal(54, holdingReal(39));
    putReal(56, gas.nitrogen);
    putReal(60, holdingReal(37));
    putReal(62, holdingReal(35));
    input[64] = holding[30];
    input[65] = holding[31];
    input[66] = holding[34];
    input[67] = holding[18];
    input[68] = uint16_t(options.firmware);
    input[70] = passwordResult;
    input[71] = holding[49];
    input[72] = uint16_t(options.availableModels);
    input[73] = uint16_t(options.hardwareModel);
    putReal(74, double(holdingUint32(112)));
    putReal(80, options.customModels);
    if (holding[104] == 1) {
        putReal(84, 2.1 + 0.02 * noise);                 // time constant, s
        putReal(86, 0.85 + 0.005 * noiseAt(now, 4));     // transfer
        putReal(96, 0.99 + 0.01 * gas.relativeDensity);  // normalized viscosity
        putReal(98, 1.01 - 0.01 * gas.relativeDensity);  // normalized thermal conductivity
    }
    input[142] = uint16_t(options.flags1);
    input[143] = uint16_t(options.flags2);
    putUint32(144, options.boardSerial);

    // Raw values of the sensor core.
    putReal(152, 1520.0 + 2.0 * noise);
    putReal(154, 1490.0 + 2.0 * noise);
    putReal(156, 1555.0 + 2.0 * noise);
    putReal(158, 0.4321 + 0.001 * noise);
    putReal(160, 0.1234 + 0.001 * noise);
    input[162] = 812;
    input[163] = 37;
    input[164] = 2950;
    input[165] = 41;
    putReal(166, 3.75 + 0.01 * noise);
    putReal(168, 1.25 + 0.01 * noise);
    input[170] = 1200;
    input[171] = 150;
    input[172] = 1180;
    putReal(173, 0.987 + 0.001 * noise);
    putReal(175, 1.205 + 0.002 * noise);
    putReal(177, 0.9991);

    putReal(277, holdingReal(73));
    putReal(279, holdingReal(75));
    putReal(281, holdingReal(77));

    for (const auto& [address, value] : realOverrides)
        putReal(address, value);
    for (const auto& [address, value] : wordOverrides)
        input[size_t(address)] = value;
}

void SensorDevice::setSerial(uint32_t serial)
{
    holding[112] = uint16_t(serial >> 16);
    holding[113] = uint16_t(serial & 0xFFFF);
}

void SensorDevice::overrideWord(int address, uint16_t value) { wordOverrides[address] = value; }

bool SensorDevice::overrideReal(int address, double value)
{
    if (!RegisterEncoding::realWords(value))
        return false;
    realOverrides[address] = value;
    return true;
}

void SensorDevice::release(int address)
{
    realOverrides.erase(address);
    wordOverrides.erase(address);
}

void SensorDevice::releaseAll()
{
    realOverrides.clear();
    wordOverrides.clear();
}

std::string SensorDevice::status() const
{
    std::ostringstream out;
    out << "unit " << unit() << ", serial " << holdingUint32(112) << ", firmware " << options.firmware
        << ", login result " << passwordResult << ", window "
        << (passwords.level({holding[100], holding[101], holding[102]}) ? "open" : "closed") << ", overrides "
        << realOverrides.size() + wordOverrides.size() << ", calibration " << (calibrationFault ? "failing" : "ok");
    return out.str();
}

}  // namespace nimbo::sim
