#pragma once
// In-process sensor simulator: a Modbus RTU/TCP server with the sensor's register map, used by
// every test and by technicians who want to try the tool without a sensor.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nimbo::sim {

struct SimulatorOptions {
    std::string tcpHost = "127.0.0.1";
    int tcpPort = 1502;     // 0: pick a free ephemeral port (tests)
    std::string rtuDevice;  // serve RTU on this serial device instead of TCP
    bool rtuPty = false;    // serve RTU on a new pseudo-terminal
    std::string ptyLink;    // optional symlink to the pseudo-terminal
    bool paceRtu = false;   // answer RTU requests at 19200 baud wire time
    int unit = 18;
    double timeScale = 1.0;     // speeds up long device-side durations (boost, calibration)
    double gasLead = 0;         // seconds the drifting gas composition runs ahead (fleet members differ)
    std::string logWritesFile;  // JSON lines of every write request
    std::string interfacePassword = "123456";
    std::vector<std::string> levelPasswords = {"LEVEL0", "LEVEL1", "LEVEL2", "LEVEL3", "LEVEL4", "LEVEL5"};
    // Identity and model registers.
    uint32_t serialNumber = 1234567;
    uint32_t boardSerial = 987654321;
    int firmware = 404;
    int build = 12;  // firmware build, bits 0-5 of input register 29
    int hardwareModel = 1;
    // A fully equipped sensor: base, hydrogen and CO2 models available, Mix01 and Mix02 on top,
    // and the custom models Mix10 and Mix21, so that every model path of the tool can be tried.
    int availableModels = 11112;
    double customModels = 1021;
    unsigned flags1 = 0;
    unsigned flags2 = 0;
    int viscositySensorId = 4711;
    std::array<uint16_t, 6> tcId = {0x0001, 0x2345, 0x6789, 0xABCD, 0xEF01, 0x2300};
    // Control commands run at start, e.g. "latency 200" or "exception 1 on".
    std::vector<std::string> startCommands;
};

struct WriteRecord {
    double time = 0;  // seconds since the simulator started (monotonic)
    int unit = 0;
    int address = 0;
    std::vector<uint16_t> values;
    bool accepted = true;  // false: answered with an exception
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool start(std::string* error = nullptr);  // serves from a background thread
    void stop();

    int tcpPort() const;          // the bound port (after start)
    std::string ptyPath() const;  // the pseudo-terminal (with rtuPty)

    // Control channel: one text command, e.g. "silent on", "exception 1 on", "close",
    // "serial 7654321", "float 2 nan", "input 66 99", "release 66", "latency 200",
    // "calibration fail". Returns false and a reason for an unknown command.
    bool command(const std::string& line, std::string* reply = nullptr);

    // Every request that reached the device so far, answered or not (silent, other address,
    // still waiting out the latency).
    long long requestsReceived() const;

    std::vector<WriteRecord> writeLog() const;
    void clearWriteLog();
    uint16_t inputRegister(int address) const;
    uint16_t holdingRegister(int address) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace nimbo::sim
