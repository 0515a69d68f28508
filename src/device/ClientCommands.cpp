// Device commands and configuration staging of Client: every change to the sensor is a write of
// holding registers, most of them inside the password window (registers 100-102).
#include "Client.h"

#include "CustomPrint.h"
#include "Defines.h"
#include "FloatUtility.h"
#include "Language.h"
#include "RegisterMap.h"

#include <thread>

namespace {

void printKey(const char* keyword) { custom_print(Language::instance().translate(QString::fromLatin1(keyword))); }

bool fitsRegister(long long value) { return value >= 0 && value <= 0xFFFF; }

// Holding registers take 32-bit values high word first.
std::optional<std::array<uint16_t, 2>> holdingReal(double value)
{
    const auto words = FloatUtility::float_to_16bits(value);
    if (!words)
        return std::nullopt;
    return std::array<uint16_t, 2>{words->second, words->first};
}

std::optional<std::array<uint16_t, 2>> holdingUInt32(long long value)
{
    const auto words = FloatUtility::Int32To16Bits(value);
    if (!words)
        return std::nullopt;
    return std::array<uint16_t, 2>{words->second, words->first};
}

constexpr std::array<uint16_t, 3> closedWindow{0, 0, 0};
constexpr auto spanSettle = std::chrono::milliseconds(500);

}  // namespace

TransportResponse Client::write(int address, std::span<const uint16_t> values)
{
    return transport_.writeRegisters(unit, address, values);
}

TransportResponse Client::openWindow()
{
    const PasswordRegisters password = get_Nimbo_password();
    return write(RegisterMap::passwordWindow, password);
}

TransportResponse Client::closeWindow() { return write(RegisterMap::passwordWindow, closedWindow); }

CommandResult Client::setTime(const QDateTime& time_to_set)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    std::lock_guard<std::mutex> bus(lock);
    if (openWindow().isError()) {
        printKey("ErrWriteTimeDate");
        return CommandResult::Rejected;
    }
    CommandResult result = CommandResult::Sent;
    const QDate date = time_to_set.date();
    const QTime time = time_to_set.time();
    const std::array<uint16_t, 6> clock{uint16_t(date.year()), uint16_t(date.month()),  uint16_t(date.day()),
                                        uint16_t(time.hour()), uint16_t(time.minute()), uint16_t(time.second())};
    if (!fitsRegister(date.year()) || write(RegisterMap::clock, clock).isError()) {
        printKey("ErrWriteTimeDate");
        result = CommandResult::Rejected;
    }
    if (closeWindow().isError()) {
        printKey("ErrResetRegister");
        result = CommandResult::Rejected;
    }
    return result;
}

CommandResult Client::zeroCommand(uint16_t code, const char* confirmation)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    std::lock_guard<std::mutex> bus(lock);
    openWindow();
    write(RegisterMap::sensorCommand, std::array<uint16_t, 1>{code});
    if (confirmation)
        custom_print(confirmation);
    closeWindow();
    return CommandResult::Sent;
}

CommandResult Client::spanCommand(double pMolePercent, uint16_t code, const char* confirmation)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    // Polls wait through both pauses: the sensor must see the gas value settled before the command.
    std::lock_guard<std::mutex> bus(lock);
    openWindow();
    const auto gas = holdingReal(pMolePercent);
    if (!gas) {
        closeWindow();
        return CommandResult::EncodingFailed;
    }
    write(RegisterMap::spanGas, *gas);
    std::this_thread::sleep_for(spanSettle);
    write(RegisterMap::spanGas, *gas);
    std::this_thread::sleep_for(spanSettle);
    write(RegisterMap::sensorCommand, std::array<uint16_t, 1>{code});
    if (confirmation)
        custom_print(confirmation);
    closeWindow();
    return CommandResult::Sent;
}

CommandResult Client::zero_CO2_sensor() { return zeroCommand(28001, "Sent zero CO2 command"); }
CommandResult Client::span_CO2_sensor(double pMolePercent)
{
    return spanCommand(pMolePercent, 28002, "Sent span CO2 command");
}
CommandResult Client::zero_CH4_sensor() { return zeroCommand(28003, nullptr); }
CommandResult Client::span_CH4_sensor(double pMolePercent) { return spanCommand(pMolePercent, 28004, nullptr); }

CommandResult Client::apply_config()
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyConfig");
    std::lock_guard<std::mutex> bus(lock);
    const ConfigStaging& s = apply_dict;
    const auto stopEncoding = [this] {
        closeWindow();
        return CommandResult::EncodingFailed;
    };
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteConfig");
        result = CommandResult::Rejected;
    } else {
        const std::array<long long, 2> head{s.unit, s.reference_condition};
        const std::array<long long, 4> averages{s.moving_avg_modbus, s.moving_avg_number_modbus, s.moving_avg_analog,
                                                s.moving_avg_number_analog};
        for (const long long value : {head[0], head[1], averages[0], averages[1], averages[2], averages[3],
                                      s.composition_range, s.mn_model, s.analog_output}) {
            if (!fitsRegister(value))
                return stopEncoding();
        }
        write(RegisterMap::unitSelection, std::array<uint16_t, 2>{uint16_t(head[0]), uint16_t(head[1])});
        write(RegisterMap::movingAverageSelection,
              std::array<uint16_t, 4>{uint16_t(averages[0]), uint16_t(averages[1]), uint16_t(averages[2]),
                                      uint16_t(averages[3])});
        write(RegisterMap::compositionRangeSelection, std::array<uint16_t, 1>{uint16_t(s.composition_range)});
        write(RegisterMap::mnModelSelection, std::array<uint16_t, 1>{uint16_t(s.mn_model)});
        write(RegisterMap::analogOutputSelection, std::array<uint16_t, 1>{uint16_t(s.analog_output)});
        if (s.avg_granularity_supplied) {
            const auto words = holdingReal(s.avg_granularity);
            if (!words)
                return stopEncoding();
            write(RegisterMap::avgGranularitySelection, *words);
        }
        if (s.system_serial_supplied) {
            const auto words = holdingUInt32(s.system_serial);
            if (!words)
                return stopEncoding();
            write(RegisterMap::systemSerial, *words);
        }
        if (s.modbus_address_supplied) {
            if (!fitsRegister(s.modbus_address))
                return stopEncoding();
            write(RegisterMap::modbusAddress, std::array<uint16_t, 1>{uint16_t(s.modbus_address)});
        }
        if (s.custom_analog_bound) {
            printKey("InfoSetAnalogBounds");
            const auto low = holdingReal(s.custom_analog_min);
            if (!low)
                return stopEncoding();
            write(RegisterMap::customAnalogMin, *low);
            const auto high = holdingReal(s.custom_analog_max);
            if (!high)
                return stopEncoding();
            write(RegisterMap::customAnalogMax, *high);
        }
    }
    closeWindow();
    apply_dict.avg_granularity_supplied = false;
    apply_dict.modbus_address_supplied = false;
    apply_dict.system_serial_supplied = false;
    return result;
}

CommandResult Client::apply_inputs()
{
    if (!connected)
        return CommandResult::NotConnected;
    // The external inputs are not protected by the password window.
    std::lock_guard<std::mutex> bus(lock);
    const std::array<std::pair<int, double>, 3> inputs{{{RegisterMap::ExtH2WIS, applyInputs_dict.ExtH2WIS},
                                                        {RegisterMap::ExtH2HHV, applyInputs_dict.ExtH2HHV},
                                                        {RegisterMap::ExtH2Den, applyInputs_dict.ExtH2Den}}};
    for (const auto& [address, value] : inputs) {
        const auto words = holdingReal(value);
        if (!words)
            return CommandResult::EncodingFailed;
        write(address, *words);
    }
    return CommandResult::Sent;
}

CommandResult Client::set_DAC_calibration(int min_DAC, int max_DAC)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyDACCalibration");
    std::lock_guard<std::mutex> bus(lock);
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteDACCalibration");
        result = CommandResult::Rejected;
    } else if (!fitsRegister(min_DAC) || !fitsRegister(max_DAC)) {
        result = CommandResult::EncodingFailed;
    } else {
        write(RegisterMap::dacCalibration, std::array<uint16_t, 2>{uint16_t(min_DAC), uint16_t(max_DAC)});
    }
    closeWindow();
    return result;
}

CommandResult Client::set_DAC_test_code(int code_DAC, bool enable)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    std::lock_guard<std::mutex> bus(lock);
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteDACOverwrite");
        result = CommandResult::Rejected;
    } else {
        const uint16_t flag = enable ? 1 : 0;
        printKey(enable ? "InfoStartAnalogTest" : "InfoStoppedAnalogTest");
        write(RegisterMap::dacTestEnable, std::array<uint16_t, 1>{flag});
        if (fitsRegister(code_DAC))
            write(RegisterMap::dacTestCode, std::array<uint16_t, 1>{uint16_t(code_DAC)});
        else
            result = CommandResult::EncodingFailed;
    }
    closeWindow();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Staging

namespace {

std::optional<double> realOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<long long> integerOf(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

}  // namespace

void Client::setUnitSelection(int index) { apply_dict.unit = index + 1; }
void Client::setReferenceConditionSelection(int index) { apply_dict.reference_condition = index + 1; }
void Client::setMNcalcSelection(int index) { apply_dict.mn_model = index; }
void Client::setAnalogOutputSelection(int index) { apply_dict.analog_output = index + 1; }
void Client::setCustomAnalogBounds(bool flag) { apply_dict.custom_analog_bound = flag; }

bool Client::setMoving_AVG_Modbus(int state, const QString& count)
{
    apply_dict.moving_avg_modbus = state;
    const auto value = integerOf(count);
    if (!value)
        return false;
    apply_dict.moving_avg_number_modbus = *value;
    return true;
}

bool Client::setMoving_AVG_Analog(int state, const QString& count)
{
    apply_dict.moving_avg_analog = state;
    const auto value = integerOf(count);
    if (!value)
        return false;
    apply_dict.moving_avg_number_analog = *value;
    return true;
}

void Client::setCompositionRangeSelection(const QString& model_text)
{
    // The form shows the models in its own order; the device numbers them by the keyword's number.
    const Language& language = Language::instance();
    for (const QString& keyword : Defines::models) {
        if (language.translate(keyword) == model_text) {
            apply_dict.composition_range = keyword.right(2).toLongLong();
            return;
        }
    }
    apply_dict.composition_range = 0;
}

bool Client::setCustomAnalogMin(const QString& text)
{
    const auto value = realOf(text);
    if (value)
        apply_dict.custom_analog_min = *value;
    return value.has_value();
}

bool Client::setCustomAnalogMax(const QString& text)
{
    const auto value = realOf(text);
    if (value)
        apply_dict.custom_analog_max = *value;
    return value.has_value();
}

void Client::setAvgGranularitySelection(double value)
{
    apply_dict.avg_granularity = value;
    apply_dict.avg_granularity_supplied = true;
}

void Client::setModbusAddressSelection(long long address)
{
    apply_dict.modbus_address = address;
    apply_dict.modbus_address_supplied = true;
}

void Client::SetModbusSystemSerial(long long value)
{
    apply_dict.system_serial = value;
    apply_dict.system_serial_supplied = true;
}

bool Client::setExtH2(const QString& wis, const QString& hhv, const QString& den)
{
    // Stops at the first text that is not a number; the values before it stay stored.
    const std::array<std::pair<const QString*, double*>, 3> fields{
        {{&wis, &applyInputs_dict.ExtH2WIS}, {&hhv, &applyInputs_dict.ExtH2HHV}, {&den, &applyInputs_dict.ExtH2Den}}};
    for (const auto& [text, target] : fields) {
        const auto value = realOf(*text);
        if (!value)
            return false;
        *target = *value;
    }
    return true;
}
