#include "Simulator.h"

#include "ModbusServer.h"
#include "SensorDevice.h"
#include "WriteLog.h"

#include <modbus.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace nimbo::sim {
namespace {

constexpr int blockSize = 100;
constexpr int blockCount = 3;

template <typename Number>
bool parseNumber(const std::string& text, Number& value)
{
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

const char* const helpText = "silent on|off          stop answering / answer again\n"
                             "exception N on|off     answer input reads touching block N (0..2) with an exception\n"
                             "close                  drop the current TCP connections\n"
                             "serial N               present serial number N (another device behind the link)\n"
                             "float REG nan|inf|-inf|VALUE   put a real into input registers REG, REG+1\n"
                             "input REG VALUE        put VALUE into input register REG\n"
                             "release REG|all        end the overrides of REG or all of them\n"
                             "latency MS             delay every answer by MS milliseconds\n"
                             "calibration fail|ok    calibrations started from now on never report done / do\n"
                             "status                 show the device state\n"
                             "help                   this text";

}  // namespace

// Lock order: `mutex` is the only lock of the simulator. It guards the device, the write log and
// the exception blocks, and is never held while a socket is read or written or an answer waits, so
// the control channel never waits for the line.
struct Simulator::Impl {
    explicit Impl(SimulatorOptions opts) : options(std::move(opts)), device(options), unit(options.unit) { }

    double now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
    ModbusAnswer handle(const ModbusRequest& request, modbus_mapping_t& mapping);
    bool execute(const std::vector<std::string>& words, std::string& reply);

    const SimulatorOptions options;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    mutable std::mutex mutex;
    SensorDevice device;
    WriteLog log;
    std::set<int> exceptionBlocks;
    std::atomic<bool> silent{false};
    std::atomic<int> latencyMs{0};
    std::atomic<long long> requestsReceived{0};
    std::atomic<int> unit;
    std::unique_ptr<ModbusServer> server;
    std::thread thread;
};

ModbusAnswer Simulator::Impl::handle(const ModbusRequest& request, modbus_mapping_t& mapping)
{
    ModbusAnswer answer;
    ++requestsReceived;
    if (silent)
        return answer;
    const std::lock_guard guard(mutex);
    // libmodbus answers every unit on TCP; a device answers only its own address.
    if (request.unit != device.unit())
        return answer;
    answer.kind = ModbusAnswer::Kind::Reply;
    answer.delayMs = latencyMs;
    const double time = now();
    switch (request.function) {
    case MODBUS_FC_READ_INPUT_REGISTERS:
        for (int block : exceptionBlocks)
            if (request.count > 0 && request.address < (block + 1) * blockSize
                && request.address + request.count > block * blockSize) {
                answer.kind = ModbusAnswer::Kind::Exception;
                answer.exceptionCode = MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
                return answer;
            }
        device.refresh(time);
        std::copy(device.inputs().begin(), device.inputs().end(), mapping.tab_input_registers);
        break;
    case MODBUS_FC_READ_HOLDING_REGISTERS:
        device.refresh(time);
        std::copy(device.holdings().begin(), device.holdings().end(), mapping.tab_registers);
        break;
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
        auto outcome = SensorDevice::WriteOutcome::BadValue;
        if (int(request.values.size()) == request.count)
            outcome = device.write(request.address, request.values, time);
        log.add({time, request.unit, request.address, request.values, outcome == SensorDevice::WriteOutcome::Accepted});
        switch (outcome) {
        case SensorDevice::WriteOutcome::Accepted:
            std::copy(device.holdings().begin(), device.holdings().end(), mapping.tab_registers);
            break;
        case SensorDevice::WriteOutcome::IllegalAddress:
        case SensorDevice::WriteOutcome::WindowClosed:
            answer.kind = ModbusAnswer::Kind::Exception;
            answer.exceptionCode = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
            break;
        case SensorDevice::WriteOutcome::BadValue:
            answer.kind = ModbusAnswer::Kind::Exception;
            answer.exceptionCode = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
            break;
        }
        // The answer still goes out under the old address; later requests need the new one.
        unit = device.unit();
        break;
    }
    default: break;  // libmodbus answers the rest from the mapping (no coils, no discrete inputs)
    }
    return answer;
}

bool Simulator::Impl::execute(const std::vector<std::string>& words, std::string& reply)
{
    const auto argc = words.size();
    const std::string& verb = words[0];
    auto onOff = [&](const std::string& word, bool& value) {
        value = word == "on";
        return word == "on" || word == "off";
    };
    int number = 0;
    bool flag = false;
    reply = "ok";
    if (verb == "help" && argc == 1) {
        reply = helpText;
    } else if (verb == "status" && argc == 1) {
        const std::lock_guard guard(mutex);
        device.refresh(now());
        reply =
            device.status() + ", silent " + (silent ? "on" : "off") + ", latency " + std::to_string(latencyMs) + " ms";
    } else if (verb == "silent" && argc == 2 && onOff(words[1], flag)) {
        silent = flag;
    } else if (verb == "exception" && argc == 3 && parseNumber(words[1], number) && number >= 0 && number < blockCount
               && onOff(words[2], flag)) {
        const std::lock_guard guard(mutex);
        flag ? void(exceptionBlocks.insert(number)) : void(exceptionBlocks.erase(number));
    } else if (verb == "close" && argc == 1) {
        if (server)
            server->closeClients();
    } else if (verb == "serial" && argc == 2 && parseNumber(words[1], number) && number >= 0) {
        const std::lock_guard guard(mutex);
        device.setSerial(uint32_t(number));
    } else if (verb == "float" && argc == 3 && parseNumber(words[1], number) && number >= 0
               && number + 1 < SensorDevice::inputCount) {
        double value = 0;
        if (!parseNumber(words[2], value)) {
            reply = "not a number: " + words[2];
            return false;
        }
        const std::lock_guard guard(mutex);
        if (!device.overrideReal(number, value)) {
            reply = "beyond single precision: " + words[2];
            return false;
        }
    } else if (verb == "input" && argc == 3 && parseNumber(words[1], number) && number >= 0
               && number < SensorDevice::inputCount) {
        int value = 0;
        if (!parseNumber(words[2], value) || value < 0 || value > 0xFFFF) {
            reply = "not a register value: " + words[2];
            return false;
        }
        const std::lock_guard guard(mutex);
        device.overrideWord(number, uint16_t(value));
    } else if (verb == "release" && argc == 2 && words[1] == "all") {
        const std::lock_guard guard(mutex);
        device.releaseAll();
    } else if (verb == "release" && argc == 2 && parseNumber(words[1], number)) {
        const std::lock_guard guard(mutex);
        device.release(number);
    } else if (verb == "calibration" && argc == 2 && (words[1] == "fail" || words[1] == "ok")) {
        const std::lock_guard guard(mutex);
        device.setCalibrationFault(words[1] == "fail");
    } else if (verb == "latency" && argc == 2 && parseNumber(words[1], number) && number >= 0 && number <= 60000) {
        latencyMs = number;
    } else {
        reply = "unknown command (try help): ";
        for (const auto& word : words)
            reply += word + (&word == &words.back() ? "" : " ");
        return false;
    }
    return true;
}

Simulator::Simulator(SimulatorOptions options) : impl(std::make_unique<Impl>(std::move(options))) { }

Simulator::~Simulator() { stop(); }

bool Simulator::start(std::string* error)
{
    if (impl->thread.joinable())
        return true;
    if (impl->options.timeScale <= 0) {
        if (error)
            *error = "the time scale must be positive";
        return false;
    }
    {
        const std::lock_guard guard(impl->mutex);
        if (!impl->log.open(impl->options.logWritesFile, error))
            return false;
    }
    auto server = std::make_unique<ModbusServer>(
        [this](const ModbusRequest& request, modbus_mapping_t& mapping) { return impl->handle(request, mapping); },
        [this] { return impl->unit.load(); });
    if (!server->open(impl->options, error))
        return false;
    impl->server = std::move(server);
    for (const auto& line : impl->options.startCommands) {
        std::string reply;
        if (!command(line, &reply)) {
            if (error)
                *error = reply;
            impl->server.reset();
            return false;
        }
    }
    impl->thread = std::thread([server = impl->server.get()] { server->run(); });
    return true;
}

void Simulator::stop()
{
    if (!impl->thread.joinable())
        return;
    impl->server->stop();
    impl->thread.join();
    impl->server.reset();
}

int Simulator::tcpPort() const { return impl->server ? impl->server->port() : 0; }

std::string Simulator::ptyPath() const { return impl->server ? impl->server->ptyPath() : std::string{}; }

bool Simulator::command(const std::string& line, std::string* reply)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    std::string text;
    const bool ok = words.empty() ? (text = "empty command", false) : impl->execute(words, text);
    if (reply)
        *reply = text;
    return ok;
}

long long Simulator::requestsReceived() const { return impl->requestsReceived; }

std::vector<WriteRecord> Simulator::writeLog() const
{
    const std::lock_guard guard(impl->mutex);
    return impl->log.records();
}

void Simulator::clearWriteLog()
{
    const std::lock_guard guard(impl->mutex);
    impl->log.clear();
}

uint16_t Simulator::inputRegister(int address) const
{
    const std::lock_guard guard(impl->mutex);
    if (address < 0 || address >= SensorDevice::inputCount)
        return 0;
    impl->device.refresh(impl->now());
    return impl->device.inputs()[size_t(address)];
}

uint16_t Simulator::holdingRegister(int address) const
{
    const std::lock_guard guard(impl->mutex);
    if (address < 0 || address >= SensorDevice::holdingCount)
        return 0;
    return impl->device.holdings()[size_t(address)];
}

}  // namespace nimbo::sim
