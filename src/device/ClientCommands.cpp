// Device commands and configuration staging of Client: every change to the sensor is a write of
// holding registers, most of them inside the password window (registers 100-102).
#include "Client.h"

#include "CustomPrint.h"
#include "Defines.h"
#include "FloatUtility.h"
#include "Language.h"
#include "RegisterMap.h"

#include <QScopeGuard>
#include <thread>
#include <tuple>
#include <vector>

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

namespace {

struct HoldingWrite {
    int address;
    std::vector<uint16_t> words;
};

// Registers from `first` on, one value each; a left-out value (no value) splits the run, so the
// device keeps what it has there. A full run goes out as one request, as it always has.
bool addRun(std::vector<HoldingWrite>& writes, int first, std::initializer_list<std::optional<long long>> values)
{
    int address = first;
    bool joined = false;
    for (const std::optional<long long>& value : values) {
        if (!value) {
            joined = false;
        } else if (!fitsRegister(*value)) {
            return false;
        } else if (joined) {
            writes.back().words.push_back(uint16_t(*value));
        } else {
            writes.push_back({address, {uint16_t(*value)}});
            joined = true;
        }
        ++address;
    }
    return true;
}

template <size_t N>
void addWords(std::vector<HoldingWrite>& writes, int address, const std::array<uint16_t, N>& words)
{
    writes.push_back({address, std::vector<uint16_t>(words.begin(), words.end())});
}

// Every register of the configuration in the order the device expects them, or no value when one
// of them cannot be encoded: then nothing at all may be written.
std::optional<std::vector<HoldingWrite>> configurationWrites(const ConfigStaging& s)
{
    const auto staged = [&s](ConfigField field, long long value) {
        return s.isLeftOut(field) ? std::nullopt : std::optional<long long>(value);
    };
    std::vector<HoldingWrite> writes;
    const bool encodable =
        addRun(writes, RegisterMap::unitSelection,
               {staged(ConfigField::unit, s.unit), staged(ConfigField::reference_condition, s.reference_condition)})
        && addRun(writes, RegisterMap::movingAverageSelection,
                  {staged(ConfigField::moving_avg_modbus, s.moving_avg_modbus),
                   staged(ConfigField::moving_avg_number_modbus, s.moving_avg_number_modbus),
                   staged(ConfigField::moving_avg_analog, s.moving_avg_analog),
                   staged(ConfigField::moving_avg_number_analog, s.moving_avg_number_analog)})
        && addRun(writes, RegisterMap::compositionRangeSelection,
                  {staged(ConfigField::composition_range, s.composition_range)})
        && addRun(writes, RegisterMap::mnModelSelection, {staged(ConfigField::mn_model, s.mn_model)})
        && addRun(writes, RegisterMap::analogOutputSelection, {staged(ConfigField::analog_output, s.analog_output)});
    if (!encodable)
        return std::nullopt;
    if (s.avg_granularity_supplied) {
        const auto words = holdingReal(s.avg_granularity);
        if (!words)
            return std::nullopt;
        addWords(writes, RegisterMap::avgGranularitySelection, *words);
    }
    if (s.system_serial_supplied) {
        const auto words = holdingUInt32(s.system_serial);
        if (!words)
            return std::nullopt;
        addWords(writes, RegisterMap::systemSerial, *words);
    }
    if (s.modbus_address_supplied && !addRun(writes, RegisterMap::modbusAddress, {s.modbus_address}))
        return std::nullopt;
    if (s.custom_analog_bound) {
        for (const auto& [field, address, value] :
             {std::tuple{ConfigField::custom_analog_min, RegisterMap::customAnalogMin, s.custom_analog_min},
              std::tuple{ConfigField::custom_analog_max, RegisterMap::customAnalogMax, s.custom_analog_max}}) {
            if (s.isLeftOut(field))
                continue;
            const auto words = holdingReal(value);
            if (!words)
                return std::nullopt;
            addWords(writes, address, *words);
        }
    }
    return writes;
}

bool isAnalogBound(int address)
{
    return address == RegisterMap::customAnalogMin || address == RegisterMap::customAnalogMax;
}

}  // namespace

CommandResult Client::apply_config()
{
    // The marks belong to this one apply, whatever becomes of it: a value supplied or left out now
    // must not be written, or withheld, by a later apply that said nothing about it.
    const auto clearMarks = qScopeGuard([this] {
        apply_dict.avg_granularity_supplied = false;
        apply_dict.modbus_address_supplied = false;
        apply_dict.system_serial_supplied = false;
        apply_dict.left_out = 0;
    });
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyConfig");
    // Everything is encoded before the first write: a value that cannot be must not leave half a
    // configuration in the device.
    const auto writes = configurationWrites(apply_dict);
    if (!writes)
        return CommandResult::EncodingFailed;
    std::lock_guard<std::mutex> bus(lock);
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteConfig");
        result = CommandResult::Rejected;
    } else {
        bool boundsAnnounced = false;
        for (const HoldingWrite& entry : *writes) {
            if (isAnalogBound(entry.address) && !boundsAnnounced) {
                printKey("InfoSetAnalogBounds");
                boundsAnnounced = true;
            }
            write(entry.address, entry.words);
        }
    }
    closeWindow();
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
    // All three are encoded before the first write: a value that cannot be sent must not leave
    // the device with some inputs new and some old.
    std::array<std::array<uint16_t, 2>, 3> encoded{};
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto words = holdingReal(inputs[i].second);
        if (!words)
            return CommandResult::EncodingFailed;
        encoded[i] = *words;
    }
    for (size_t i = 0; i < inputs.size(); ++i)
        write(inputs[i].first, encoded[i]);
    return CommandResult::Sent;
}

CommandResult Client::set_DAC_calibration(int min_DAC, int max_DAC)
{
    if (!connected) {
        printKey("ConnectFirstText");
        return CommandResult::NotConnected;
    }
    printKey("InfoApplyDACCalibration");
    if (!fitsRegister(min_DAC) || !fitsRegister(max_DAC))
        return CommandResult::EncodingFailed;
    std::lock_guard<std::mutex> bus(lock);
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteDACCalibration");
        result = CommandResult::Rejected;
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
    // A code the register cannot take must not leave the switch on with the old code driven.
    if (!fitsRegister(code_DAC))
        return CommandResult::EncodingFailed;
    std::lock_guard<std::mutex> bus(lock);
    CommandResult result = CommandResult::Sent;
    if (openWindow().isError()) {
        printKey("ErrWriteDACOverwrite");
        result = CommandResult::Rejected;
    } else {
        const uint16_t flag = enable ? 1 : 0;
        printKey(enable ? "InfoStartAnalogTest" : "InfoStoppedAnalogTest");
        write(RegisterMap::dacTestEnable, std::array<uint16_t, 1>{flag});
        write(RegisterMap::dacTestCode, std::array<uint16_t, 1>{uint16_t(code_DAC)});
    }
    closeWindow();
    return result;
}

CommandResult Client::set_validation_output(bool on)
{
    if (!connected)
        return CommandResult::NotConnected;
    std::lock_guard<std::mutex> bus(lock);
    openWindow();
    write(RegisterMap::validationOutput, std::array<uint16_t, 1>{uint16_t(on ? 1 : 0)});
    closeWindow();
    return CommandResult::Sent;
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

void Client::leave_out(ConfigField field) { apply_dict.left_out |= 1u << unsigned(field); }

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
