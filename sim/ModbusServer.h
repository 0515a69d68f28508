#pragma once
// The simulator's transport: a libmodbus server on TCP (any number of clients) or RTU (a serial
// device or a new pseudo-terminal), run by one thread that polls every socket and a wake-up
// descriptor. Requests are handed to a handler that decides the answer; the server itself only
// frames, delays and sends it. All descriptors belong to the serving thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _modbus;
typedef struct _modbus modbus_t;
struct _modbus_mapping_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace nimbo::sim {

struct SimulatorOptions;
class PseudoTerminal;

struct ModbusRequest {
    int unit = 0;
    int function = 0;
    int address = 0;
    int count = 0;
    std::vector<uint16_t> values;  // write requests only
    bool isWrite() const { return function == 6 || function == 16; }
};

struct ModbusAnswer {
    enum class Kind { Drop, Reply, Exception };
    Kind kind = Kind::Drop;
    int exceptionCode = 0;
    int delayMs = 0;
};

class ModbusServer {
public:
    // Fills `mapping` with the registers to answer from (reads) or applies the write, and says how
    // to answer.
    using Handler = std::function<ModbusAnswer(const ModbusRequest&, modbus_mapping_t& mapping)>;

    ModbusServer(Handler handler, std::function<int()> currentUnit);
    ~ModbusServer();
    ModbusServer(const ModbusServer&) = delete;
    ModbusServer& operator=(const ModbusServer&) = delete;

    bool open(const SimulatorOptions& options, std::string* error);
    void run();   // serves until stop()
    void stop();  // from any thread
    // From any thread but the serving one: drops the TCP connections and returns once they are
    // closed (after an answer being sent or delayed has gone out), so a caller can rely on it.
    void closeClients();
    int port() const { return boundPort; }
    std::string ptyPath() const;

private:
    bool openTcp(const SimulatorOptions& options, std::string* error);
    bool openRtu(const SimulatorOptions& options, std::string* error);
    bool openPty(const SimulatorOptions& options, std::string* error);
    void serveUntilStopped();
    void serve(int fd, bool serial);
    bool pause(int microseconds);  // false when stopped meanwhile
    void wake();
    bool newSerialContext();

    Handler handler;
    std::function<int()> currentUnit;
    modbus_t* context = nullptr;
    modbus_t* deviceContext = nullptr;  // RTU on a serial device: owns its settings
    std::string serialName;
    modbus_mapping_t* mapping = nullptr;
    bool tcp = true;
    bool paceRtu = false;
    int listenFd = -1;
    int serialFd = -1;  // RTU: the serial device or the pty master
    std::unique_ptr<PseudoTerminal> pty;
    int wakeFd = -1;
    std::vector<int> clients;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::mutex dropMutex;
    std::condition_variable dropped;
    uint64_t dropsWanted = 0;  // under dropMutex
    uint64_t dropsDone = 0;    // under dropMutex
    bool finished = false;     // under dropMutex: run() has returned
    uint64_t dropsSeen = 0;    // serving thread only
};

}  // namespace nimbo::sim
