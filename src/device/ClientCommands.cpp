// Device commands of Client: every change to the sensor is a write of
// holding registers, most of them inside the password window (registers 100-102).
#include "Client.h"

#include "CustomPrint.h"
#include "FloatUtility.h"
#include "Language.h"
#include "PlaceholderText.h"
#include "RegisterMap.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

void printKey(const char* keyword) { custom_print(Language::instance().translate(QString::fromLatin1(keyword))); }

bool fitsRegister(long long value) { return value >= 0 && value <= 0xFFFF; }

void printRefusal(const WriteFailure& failure)
{
    custom_print(PlaceholderText::fill(Language::instance().translate("ErrWriteRefused"),
                                       {QString::number(failure.address), failure.reason}));
}

// Holding registers take 32-bit values high word first.
std::optional<std::vector<uint16_t>> holdingReal(double value)
{
    const auto words = FloatUtility::float_to_16bits(value);
    if (!words)
        return std::nullopt;
    return std::vector<uint16_t>{words->second, words->first};
}

std::optional<std::vector<uint16_t>> holdingUInt32(long long value)
{
    const auto words = FloatUtility::Int32To16Bits(value);
    if (!words)
        return std::nullopt;
    return std::vector<uint16_t>{words->second, words->first};
}

constexpr std::array<uint16_t, 3> closedWindow{0, 0, 0};
constexpr auto spanSettle = std::chrono::milliseconds(500);

struct FlagSource {
    int address;
    unsigned mask;
};

FlagSource flagSource(Client::CalibrationFlag flag)
{
    switch (flag) {
    case Client::CalibrationFlag::CO2Zeroed: return {RegisterMap::status2, RegisterMap::CO2ZeroedBit};
    case Client::CalibrationFlag::CO2Spanned: return {RegisterMap::status2, RegisterMap::CO2SpannedBit};
    case Client::CalibrationFlag::CH4Zeroed: return {RegisterMap::CH4Calibration, RegisterMap::CH4ZeroedBit};
    case Client::CalibrationFlag::CH4Spanned: return {RegisterMap::CH4Calibration, RegisterMap::CH4SpannedBit};
    }
    return {RegisterMap::status2, 0};
}

}  // namespace

TransportResponse Client::write(int address, std::span<const uint16_t> values)
{
    return transport_.writeRegisters(unit_, address, values);
}

TransportResponse Client::openWindow()
{
    const PasswordRegisters password = get_Nimbo_password();
    return write(RegisterMap::passwordWindow, password);
}

TransportResponse Client::closeWindow() { return write(RegisterMap::passwordWindow, closedWindow); }

std::optional<WriteFailure> Client::withPasswordWindow(const std::vector<ProtectedStep>& steps, const char* openError)
{
    std::optional<WriteFailure> failure;
    const auto accepted = [&failure](const TransportResponse& response, WriteFailure::Stage stage, int address) {
        if (response.isError() && !failure)
            failure = WriteFailure{stage, address, QString::fromStdString(response.message)};
        return !response.isError();
    };
    if (accepted(openWindow(), WriteFailure::Stage::Open, RegisterMap::passwordWindow)) {
        for (const ProtectedStep& step : steps) {
            if (step.pauseBefore.count() > 0)
                std::this_thread::sleep_for(step.pauseBefore);
            // A refused value leaves the device in a state the later writes were not meant for.
            if (!accepted(write(step.address, step.words), WriteFailure::Stage::Write, step.address))
                break;
        }
    }
    // Closed also after a failed open: a reply that came too late may still have opened it.
    accepted(closeWindow(), WriteFailure::Stage::Close, RegisterMap::passwordWindow);
    last_write_failure_ = failure;
    if (failure) {
        if (failure->stage == WriteFailure::Stage::Open && openError)
            printKey(openError);
        else if (failure->stage == WriteFailure::Stage::Close)
            printKey("ErrResetRegister");
        else
            printRefusal(*failure);
    }
    return failure;
}

CommandResult Client::setTime(const QDateTime& time_to_set)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    const QDate date = time_to_set.date();
    const QTime time = time_to_set.time();
    if (!fitsRegister(date.year())) {
        printKey("ErrWriteTimeDate");
        return CommandResult::EncodingFailed;
    }
    std::lock_guard<std::mutex> bus(lock);
    const std::vector<uint16_t> clock{uint16_t(date.year()), uint16_t(date.month()),  uint16_t(date.day()),
                                      uint16_t(time.hour()), uint16_t(time.minute()), uint16_t(time.second())};
    const auto failure = withPasswordWindow({{RegisterMap::clock, clock}}, "ErrWriteTimeDate");
    if (failure && failure->stage == WriteFailure::Stage::Write)
        printKey("ErrWriteTimeDate");
    return failure ? CommandResult::Rejected : CommandResult::Sent;
}

std::atomic<bool>& Client::calibrationFlag(CalibrationFlag flag)
{
    switch (flag) {
    case CalibrationFlag::CO2Zeroed: return CO2Zeroed;
    case CalibrationFlag::CO2Spanned: return CO2Spanned;
    case CalibrationFlag::CH4Zeroed: return CH4Zeroed;
    case CalibrationFlag::CH4Spanned: return CH4Spanned;
    }
    return CO2Zeroed;
}

const std::atomic<bool>& Client::calibrationFlag(CalibrationFlag flag) const
{
    return const_cast<Client*>(this)->calibrationFlag(flag);
}

void Client::watchCalibration(CalibrationFlag flag)
{
    // The device clears the flag when a run begins; seen clear now, it is this run's when it rises.
    const FlagSource source = flagSource(flag);
    const TransportResponse response = transport_.readInputRegisters(unit_, source.address, 1);
    calibration_clear_seen_[size_t(flag)] =
        !response.isError() && !response.registers.empty() && !(response.registers.front() & source.mask);
}

void Client::noteCalibrationFlags()
{
    for (const CalibrationFlag flag : {CalibrationFlag::CO2Zeroed, CalibrationFlag::CO2Spanned,
                                       CalibrationFlag::CH4Zeroed, CalibrationFlag::CH4Spanned})
        if (!calibrationFlag(flag))
            calibration_clear_seen_[size_t(flag)] = true;
}

bool Client::calibration_done(CalibrationFlag flag) const
{
    return calibration_clear_seen_[size_t(flag)] && calibrationFlag(flag);
}

CommandResult Client::zeroCommand(uint16_t code, CalibrationFlag flag, const char* confirmation)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    std::lock_guard<std::mutex> bus(lock);
    calibration_clear_seen_[size_t(flag)] = false;
    if (withPasswordWindow({{RegisterMap::sensorCommand, {code}}}, "ErrWriteCommand"))
        return CommandResult::Rejected;
    if (confirmation)
        custom_print(confirmation);
    watchCalibration(flag);
    return CommandResult::Sent;
}

CommandResult Client::spanCommand(double pMolePercent, uint16_t code, CalibrationFlag flag, const char* confirmation)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    // Polls wait through both pauses: the sensor must see the gas value settled before the command.
    std::lock_guard<std::mutex> bus(lock);
    calibration_clear_seen_[size_t(flag)] = false;
    const auto gas = holdingReal(pMolePercent);
    if (!gas) {
        withPasswordWindow({}, nullptr);
        return CommandResult::EncodingFailed;
    }
    if (withPasswordWindow({{RegisterMap::spanGas, *gas},
                            {RegisterMap::spanGas, *gas, spanSettle},
                            {RegisterMap::sensorCommand, {code}, spanSettle}},
                           "ErrWriteCommand"))
        return CommandResult::Rejected;
    if (confirmation)
        custom_print(confirmation);
    watchCalibration(flag);
    return CommandResult::Sent;
}

CommandResult Client::zero_CO2_sensor()
{
    return zeroCommand(28001, CalibrationFlag::CO2Zeroed, "Sent zero CO2 command");
}
CommandResult Client::span_CO2_sensor(double pMolePercent)
{
    return spanCommand(pMolePercent, 28002, CalibrationFlag::CO2Spanned, "Sent span CO2 command");
}
CommandResult Client::zero_CH4_sensor() { return zeroCommand(28003, CalibrationFlag::CH4Zeroed, nullptr); }
CommandResult Client::span_CH4_sensor(double pMolePercent)
{
    return spanCommand(pMolePercent, 28004, CalibrationFlag::CH4Spanned, nullptr);
}

namespace {

using Step = std::pair<int, std::vector<uint16_t>>;

// Registers from `first` on, one value each; a left-out value (no value) splits the run, so the
// device keeps what it has there. A full run goes out as one request, as it always has.
bool addRun(std::vector<Step>& writes, int first, std::initializer_list<std::optional<long long>> values)
{
    int address = first;
    bool joined = false;
    for (const std::optional<long long>& value : values) {
        if (!value) {
            joined = false;
        } else if (!fitsRegister(*value)) {
            return false;
        } else if (joined) {
            writes.back().second.push_back(uint16_t(*value));
        } else {
            writes.push_back({address, {uint16_t(*value)}});
            joined = true;
        }
        ++address;
    }
    return true;
}

// Every register of the configuration in the order the device expects them, or no value when one
// of them cannot be encoded: then nothing at all may be written.
std::optional<std::vector<Step>> configurationWrites(const Configuration& c)
{
    std::vector<Step> writes;
    const bool encodable =
        addRun(writes, RegisterMap::unitSelection, {c.unit, c.reference_condition})
        && addRun(writes, RegisterMap::movingAverageSelection,
                  {c.moving_avg_modbus, c.moving_avg_number_modbus, c.moving_avg_analog, c.moving_avg_number_analog})
        && addRun(writes, RegisterMap::compositionRangeSelection, {c.composition_range})
        && addRun(writes, RegisterMap::mnModelSelection, {c.mn_model})
        && addRun(writes, RegisterMap::analogOutputSelection, {c.analog_output});
    if (!encodable)
        return std::nullopt;
    if (c.avg_granularity) {
        const auto words = holdingReal(*c.avg_granularity);
        if (!words)
            return std::nullopt;
        writes.push_back({RegisterMap::avgGranularitySelection, *words});
    }
    if (c.system_serial) {
        const auto words = holdingUInt32(*c.system_serial);
        if (!words)
            return std::nullopt;
        writes.push_back({RegisterMap::systemSerial, *words});
    }
    if (c.modbus_address && !addRun(writes, RegisterMap::modbusAddress, {c.modbus_address}))
        return std::nullopt;
    for (const auto& [address, value] : {std::pair{RegisterMap::customAnalogMin, c.custom_analog_min},
                                         std::pair{RegisterMap::customAnalogMax, c.custom_analog_max}}) {
        if (!value)
            continue;
        const auto words = holdingReal(*value);
        if (!words)
            return std::nullopt;
        writes.push_back({address, *words});
    }
    return writes;
}

bool isAnalogBound(int address)
{
    return address == RegisterMap::customAnalogMin || address == RegisterMap::customAnalogMax;
}

}  // namespace

CommandResult Client::apply(const Configuration& configuration)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyConfig");
    // Everything is encoded before the first write: a value that cannot be must not leave half a
    // configuration in the device.
    const auto writes = configurationWrites(configuration);
    if (!writes)
        return CommandResult::EncodingFailed;
    std::vector<ProtectedStep> steps;
    for (const auto& [address, words] : *writes) {
        if (isAnalogBound(address) && !std::any_of(steps.begin(), steps.end(), [](const ProtectedStep& step) {
                return isAnalogBound(step.address);
            }))
            printKey("InfoSetAnalogBounds");
        steps.push_back({address, words});
    }
    std::lock_guard<std::mutex> bus(lock);
    return withPasswordWindow(steps, "ErrWriteConfig") ? CommandResult::Rejected : CommandResult::Sent;
}

CommandResult Client::apply(const ExternalInputs& values)
{
    last_write_failure_.reset();
    if (!connected_)
        return CommandResult::NotConnected;
    // The external inputs are not protected by the password window.
    std::lock_guard<std::mutex> bus(lock);
    const std::array<std::pair<int, double>, 3> inputs{{{RegisterMap::ExtH2WIS, values.ExtH2WIS},
                                                        {RegisterMap::ExtH2HHV, values.ExtH2HHV},
                                                        {RegisterMap::ExtH2Den, values.ExtH2Den}}};
    // All three are encoded before the first write: a value that cannot be sent must not leave
    // the device with some inputs new and some old.
    std::array<std::vector<uint16_t>, 3> encoded{};
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto words = holdingReal(inputs[i].second);
        if (!words)
            return CommandResult::EncodingFailed;
        encoded[i] = std::move(*words);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TransportResponse response = write(inputs[i].first, encoded[i]);
        // An unanswered or refused input must not pass for one the sensor now computes with.
        if (response.isError()) {
            last_write_failure_ =
                WriteFailure{WriteFailure::Stage::Write, inputs[i].first, QString::fromStdString(response.message)};
            printRefusal(*last_write_failure_);
            return CommandResult::Rejected;
        }
    }
    return CommandResult::Sent;
}

CommandResult Client::set_DAC_calibration(int min_DAC, int max_DAC)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyDACCalibration");
    if (!fitsRegister(min_DAC) || !fitsRegister(max_DAC))
        return CommandResult::EncodingFailed;
    std::lock_guard<std::mutex> bus(lock);
    const auto failure = withPasswordWindow({{RegisterMap::dacCalibration, {uint16_t(min_DAC), uint16_t(max_DAC)}}},
                                            "ErrWriteDACCalibration");
    return failure ? CommandResult::Rejected : CommandResult::Sent;
}

CommandResult Client::set_DAC_test_code(int code_DAC, bool enable)
{
    last_write_failure_.reset();
    if (!connected_) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    // A code the register cannot take must not leave the switch on with the old code driven.
    if (!fitsRegister(code_DAC))
        return CommandResult::EncodingFailed;
    std::lock_guard<std::mutex> bus(lock);
    const uint16_t flag = enable ? 1 : 0;
    if (withPasswordWindow({{RegisterMap::dacTestEnable, {flag}}, {RegisterMap::dacTestCode, {uint16_t(code_DAC)}}},
                           "ErrWriteDACOverwrite"))
        return CommandResult::Rejected;
    // Said only once the device took it: a refused start must not read as a running test.
    printKey(enable ? "InfoStartAnalogTest" : "InfoStoppedAnalogTest");
    return CommandResult::Sent;
}

CommandResult Client::set_validation_output(bool on)
{
    last_write_failure_.reset();
    if (!connected_)
        return CommandResult::NotConnected;
    std::lock_guard<std::mutex> bus(lock);
    const auto failure =
        withPasswordWindow({{RegisterMap::validationOutput, {uint16_t(on ? 1 : 0)}}}, "ErrWriteCommand");
    return failure ? CommandResult::Rejected : CommandResult::Sent;
}
