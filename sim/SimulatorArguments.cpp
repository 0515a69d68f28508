#include "SimulatorArguments.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>

namespace nimbo::sim {
namespace {

template <typename Number>
bool toNumber(const std::string& text, Number& value)
{
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

template <typename Number>
bool inRange(const std::string& text, Number& target, Number low, Number high)
{
    Number value{};
    if (!toNumber(text, value) || value < low || value > high)
        return false;
    target = value;
    return true;
}

}  // namespace

std::string SimulatorArguments::usage()
{
    return R"(Usage: nimbo-sim [options]
Simulated fuel-gas quality sensor: a Modbus server with the sensor's registers.

Transport (default: Modbus TCP on 127.0.0.1:1502):
  --tcp HOST:PORT         serve Modbus TCP (PORT 0 picks a free port)
  --rtu DEVICE            serve Modbus RTU, 19200 baud 8N1, on a serial device
  --rtu-pty [LINK]        serve Modbus RTU on a new pseudo-terminal, print its path,
                          and link LINK to it when given
  --pace-rtu              answer RTU requests at 19200 baud wire time
  --fleet N               serve N sensors (1-1000) from one process, serial numbers
                          counting up from --serial, each gas composition slightly
                          different: on N consecutive TCP ports from the --tcp port, or
                          with --rtu-pty on one shared line at the addresses counting
                          up from --unit
Device:
  --unit N                Modbus address, 1-247, or 255 over TCP (default 18)
  --serial N              system serial number (default 1234567)
  --board-serial N        board serial number (default 987654321)
  --firmware N            firmware version, three digits (default 404; 3xx puts the
                          TC ID at input registers 40-45)
  --build N               firmware build, 0-63 (default 12)
  --hardware-model N      hardware model code (default 1)
  --available-models N    available models (default 11112: all three sensors, Mix01
                          and Mix02)
  --custom-models X       custom models (default 1021: Mix10 and Mix21)
  --flags1 N, --flags2 N  device flag words (default 0)
  --tc-id HEX             thermal-conductivity sensor ID, 24 hex digits
  --passwords FILE        passwords from FILE, lines "interface=..." and "level0=..."
                          to "level5=..."; the defaults are the simulator's test
                          passwords: interface "123456", level k "LEVELk" (LEVEL0-LEVEL5)
Testing:
  --time-scale F          run long device durations (boost, calibration) F times faster
  --log-writes FILE       write every write request to FILE as JSON lines (FILE is
                          replaced at start)
  --fault COMMAND         run a control command at start, e.g. --fault "latency 200"
  --version               print the version and exit
  -h, --help              show this text and exit

Control commands, one per line on standard input ("quit" ends the simulator):
  silent on|off, exception N on|off (input read block 0-2), close, serial N,
  float REG nan|inf|-inf|VALUE, input REG VALUE, release REG|all, latency MS,
  calibration fail|ok, status, help
Protected holding registers take writes only while holding 100-102 hold a level
password; otherwise the write is answered with exception 2 (illegal data address).
)";
}

bool SimulatorArguments::readPasswordFile(const std::string& path, SimulatorOptions& options, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the password file " + path;
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string{} : line.substr(equals + 1);
        // The device compares six bytes; a longer password could never be typed in full.
        const bool fits = !value.empty() && value.size() <= 6;
        if (key == "interface" && fits) {
            options.interfacePassword = value;
        } else if (key.size() == 6 && key.starts_with("level") && key[5] >= '0' && key[5] <= '5' && fits) {
            options.levelPasswords[size_t(key[5] - '0')] = value;
        } else {
            // The line itself is not repeated: it may hold a password.
            error = path + ":" + std::to_string(lineNumber)
                    + ": expected interface=... or level0=... to level5=..., 1 to 6 characters";
            return false;
        }
    }
    return true;
}

ParsedArguments SimulatorArguments::parse(const std::vector<std::string>& arguments)
{
    ParsedArguments result;
    SimulatorOptions& o = result.options;
    std::string passwordFile;
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> valued = {
        {"--tcp",
         [&](const std::string& v) {
             const auto colon = v.rfind(':');
             if (colon == std::string::npos || colon == 0)
                 return false;
             o.tcpHost = v.substr(0, colon);
             return inRange(v.substr(colon + 1), o.tcpPort, 0, 65535);
         }},
        {"--rtu",
         [&](const std::string& v) {
             o.rtuDevice = v;
             return !v.empty();
         }},
        {"--unit", [&](const std::string& v) { return inRange(v, o.unit, 1, 255); }},
        {"--serial", [&](const std::string& v) { return inRange(v, o.serialNumber, 0u, 0xFFFFFFFFu); }},
        {"--board-serial", [&](const std::string& v) { return inRange(v, o.boardSerial, 0u, 0xFFFFFFFFu); }},
        {"--firmware", [&](const std::string& v) { return inRange(v, o.firmware, 0, 65535); }},
        {"--build", [&](const std::string& v) { return inRange(v, o.build, 0, 63); }},
        {"--hardware-model", [&](const std::string& v) { return inRange(v, o.hardwareModel, 0, 65535); }},
        {"--available-models", [&](const std::string& v) { return inRange(v, o.availableModels, 0, 65535); }},
        {"--custom-models", [&](const std::string& v) { return inRange(v, o.customModels, 0.0, 1e7); }},
        {"--fleet", [&](const std::string& v) { return inRange(v, result.fleet, 1, 1000); }},
        {"--flags1", [&](const std::string& v) { return inRange(v, o.flags1, 0u, 65535u); }},
        {"--flags2", [&](const std::string& v) { return inRange(v, o.flags2, 0u, 65535u); }},
        {"--time-scale", [&](const std::string& v) { return inRange(v, o.timeScale, 1e-3, 1e6); }},
        {"--log-writes",
         [&](const std::string& v) {
             o.logWritesFile = v;
             return !v.empty();
         }},
        {"--passwords",
         [&](const std::string& v) {
             passwordFile = v;
             return !v.empty();
         }},
        {"--fault",
         [&](const std::string& v) {
             o.startCommands.push_back(v);
             return !v.empty();
         }},
        {"--tc-id",
         [&](const std::string& v) {
             if (v.size() != 24)
                 return false;
             for (size_t i = 0; i < 6; ++i) {
                 const std::string word = v.substr(4 * i, 4);
                 const auto [ptr, ec] = std::from_chars(word.data(), word.data() + 4, o.tcId[i], 16);
                 if (ec != std::errc() || ptr != word.data() + 4)
                     return false;
             }
             return true;
         }},
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "-h" || name == "--help") {
            result.help = true;
            return result;
        }
        if (name == "--version") {
            result.version = true;
            return result;
        }
        if (name == "--pace-rtu") {
            o.paceRtu = true;
        } else if (name == "--rtu-pty") {
            o.rtuPty = true;
            if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
                o.ptyLink = arguments[++i];
        } else if (const auto setter = valued.find(name); setter != valued.end()) {
            if (i + 1 >= arguments.size()) {
                result.error = "missing value for " + name;
                return result;
            }
            if (!setter->second(arguments[++i])) {
                result.error = "invalid value for " + name + ": " + arguments[i];
                return result;
            }
        } else {
            result.error = "unknown argument: " + name;
            return result;
        }
    }
    if (o.rtuPty && !o.rtuDevice.empty()) {
        result.error = "--rtu and --rtu-pty exclude each other";
        return result;
    }
    // The Modbus library cannot address a serial unit above 247, nor a TCP unit from 248 to 254:
    // a simulator listening there would never be asked.
    const bool serial = o.rtuPty || !o.rtuDevice.empty();
    if (o.unit > 247 && (serial || o.unit != 255)) {
        result.error = "invalid value for --unit: " + std::to_string(o.unit) + " cannot be addressed over "
                       + (serial ? "a serial line (1-247)" : "Modbus TCP (1-247 or 255)");
        return result;
    }
    if (result.fleet && !o.rtuDevice.empty()) {
        result.error = "--fleet shares a serial line only on a pseudo-terminal (--rtu-pty)";
        return result;
    }
    if (result.fleet && o.rtuPty && o.unit + result.fleet - 1 > 247) {
        result.error = "--fleet on one serial line needs the addresses from --unit on to stay within 1-247";
        return result;
    }
    if (result.fleet && !serial && (o.tcpPort == 0 || o.tcpPort + result.fleet - 1 > 65535)) {
        result.error = "--fleet needs --tcp HOST:PORT with a port from which N consecutive ports are free to take";
        return result;
    }
    if (result.fleet && uint64_t(o.serialNumber) + uint64_t(result.fleet) - 1 > 0xFFFFFFFFu) {
        result.error = "--fleet: the serial numbers would run past 4294967295";
        return result;
    }
    if (!passwordFile.empty())
        readPasswordFile(passwordFile, o, result.error);
    return result;
}

}  // namespace nimbo::sim
