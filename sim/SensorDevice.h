#pragma once
// The simulated sensor's register image and behaviour, without any transport: holding registers
// as written by the tool, input registers derived from them and from a drifting natural gas, the
// password window, login check, calibration commands, boost and the device clock. Not thread-safe;
// the owner serialises access.
#include "PasswordCheck.h"
#include "Simulator.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nimbo::sim {

class SensorDevice {
public:
    static constexpr int inputCount = 300;
    static constexpr int holdingCount = 114;
    enum class WriteOutcome { Accepted, IllegalAddress, WindowClosed, BadValue };

    explicit SensorDevice(const SimulatorOptions& options);

    // Brings live values, the device clock and running procedures up to `now` (seconds since the
    // simulator started).
    void refresh(double now);
    const std::array<uint16_t, inputCount>& inputs() const { return input; }
    const std::array<uint16_t, holdingCount>& holdings() const { return holding; }
    WriteOutcome write(int address, const std::vector<uint16_t>& values, double now);
    int unit() const { return holding[49]; }

    // Faults and identity changes of the control channel.
    void setSerial(uint32_t serial);
    void overrideWord(int address, uint16_t value);
    bool overrideReal(int address, double value);  // false: beyond single precision
    void release(int address);
    void releaseAll();
    // A sensor whose calibrations run but never report done (wrong gas, worn cell).
    void setCalibrationFault(bool failing) { calibrationFault = failing; }
    std::string status() const;

private:
    struct PendingCommand {
        uint16_t code = 0;
        double due = 0;
        bool plausible = true;
    };

    static bool isProtected(int address);
    static bool validValue(int address, uint16_t value);
    double holdingReal(int address) const;
    uint32_t holdingUint32(int address) const;
    void putReal(int address, double value);
    void putUint32(int address, uint32_t value);
    void applyEffects(int first, int last, double now);
    bool setClock(double now);
    void runPending(double now);
    void buildImage(double now);

    SimulatorOptions options;
    PasswordCheck passwords;
    std::array<uint16_t, inputCount> input{};
    std::array<uint16_t, holdingCount> holding{};
    uint16_t passwordResult = 0;
    std::chrono::sys_seconds clockBase;  // device clock at clockSetAt, as plain calendar fields
    double clockSetAt = 0;
    double boostUntil = -1;
    std::vector<PendingCommand> pending;
    bool co2Zeroed = false, co2Spanned = false, ch4Zeroed = false, ch4Spanned = false;
    bool calibrationFault = false;
    std::map<int, double> realOverrides;
    std::map<int, uint16_t> wordOverrides;
};

}  // namespace nimbo::sim
