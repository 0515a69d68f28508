#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

typedef struct _modbus modbus_t;

// Reply to one Modbus transaction. An error reply (time-out, exception response, bad frame) is
// reported here; a lost connection is thrown as ConnectionError instead.
struct TransportResponse {
    std::vector<uint16_t> registers;  // read replies only
    int error = 0;                    // errno of the failure, 0 on success
    std::string message;

    bool isError() const { return error != 0; }
};

// The Modbus master (libmodbus) behind the client. A libmodbus context is not thread safe: callers
// hold the client's bus lock around every call.
class ModbusTransport {
public:
    ModbusTransport() = default;
    ~ModbusTransport();
    ModbusTransport(const ModbusTransport&) = delete;
    ModbusTransport& operator=(const ModbusTransport&) = delete;

    // Replace the master with a new one and connect it; false when the port or peer cannot be opened.
    bool openRtu(const std::string& port, int baudrate, std::chrono::milliseconds responseTimeout);
    // Without a time-out the library's default stands.
    bool openTcp(const std::string& host, const std::string& port,
                 std::optional<std::chrono::milliseconds> responseTimeout = std::nullopt);
    void close();
    bool isOpen() const { return open_; }

    TransportResponse readInputRegisters(int unit, int address, int count);
    // Fills the caller's buffer (destination.size() registers from `address`) without a vector per
    // request, for the poll's register image; `registers` of the response stays empty. A reply with
    // fewer registers is an error. After an error the buffer's contents are unspecified.
    TransportResponse readInputRegisters(int unit, int address, std::span<uint16_t> destination);
    TransportResponse readHoldingRegisters(int unit, int address, int count);
    TransportResponse writeRegisters(int unit, int address, std::span<const uint16_t> values);
    // Drops bytes still pending on the line (a late reply, or stale bytes of a pseudo-terminal).
    void flush();

    // Windows opens COM10 and above only by their device path "\\.\COM10".
    static std::string windowsPortName(const std::string& port);
    // errno values that mean the port or peer is gone, as opposed to an unanswered request.
    static bool isConnectionError(int error);

private:
    static void setResponseTimeout(modbus_t* context, std::chrono::milliseconds timeout);
    bool replaceAndConnect(modbus_t* context);
    TransportResponse fail(const char* operation);
    void requireContext(const char* operation) const;

    modbus_t* context_ = nullptr;
    bool open_ = false;
};
