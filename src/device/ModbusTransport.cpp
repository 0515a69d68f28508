#include "ModbusTransport.h"

#include "ConnectionError.h"

#include <modbus.h>

#include <cerrno>
#include <cstdlib>

ModbusTransport::~ModbusTransport()
{
    if (context_) {
        modbus_close(context_);
        modbus_free(context_);
    }
}

std::string ModbusTransport::windowsPortName(const std::string& port)
{
    if (port.size() > 4 && (port.rfind("COM", 0) == 0 || port.rfind("com", 0) == 0)) {
        char* end = nullptr;
        const long number = std::strtol(port.c_str() + 3, &end, 10);
        if (end && *end == '\0' && number > 9)
            return "\\\\.\\" + port;
    }
    return port;
}

bool ModbusTransport::isConnectionError(int error)
{
    switch (error) {
    case EBADF:
    case ECONNRESET:
    case EPIPE:
    case ECONNREFUSED:
    case ENOTCONN:
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case ECONNABORTED:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
#ifdef ESHUTDOWN  // neither exists in the Windows C runtimes
    case ESHUTDOWN:
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
    case EACCES: return true;
    default: return false;
    }
}

bool ModbusTransport::openRtu(const std::string& port, int baudrate, std::chrono::milliseconds responseTimeout)
{
#ifdef _WIN32
    const std::string device = windowsPortName(port);
#else
    const std::string& device = port;
#endif
    modbus_t* context = modbus_new_rtu(device.c_str(), baudrate, 'N', 8, 1);
    if (context)
        setResponseTimeout(context, responseTimeout);
    return replaceAndConnect(context);
}

bool ModbusTransport::openTcp(const std::string& host, const std::string& port,
                              std::optional<std::chrono::milliseconds> responseTimeout)
{
    modbus_t* context = modbus_new_tcp_pi(host.c_str(), port.c_str());
    if (context && responseTimeout)
        setResponseTimeout(context, *responseTimeout);
    return replaceAndConnect(context);
}

void ModbusTransport::setResponseTimeout(modbus_t* context, std::chrono::milliseconds timeout)
{
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    modbus_set_response_timeout(context, uint32_t(micro / 1000000), uint32_t(micro % 1000000));
}

bool ModbusTransport::replaceAndConnect(modbus_t* context)
{
    close();
    if (context_)
        modbus_free(context_);
    context_ = context;
    if (!context_)
        return false;
    open_ = modbus_connect(context_) == 0;
    return open_;
}

void ModbusTransport::close()
{
    if (context_ && open_)
        modbus_close(context_);
    open_ = false;
}

void ModbusTransport::flush()
{
    if (context_ && open_)
        modbus_flush(context_);
}

void ModbusTransport::requireContext(const char* operation) const
{
    if (!context_ || !open_)
        throw ConnectionError(std::string(operation) + ": the connection is closed");
}

TransportResponse ModbusTransport::fail(const char* operation)
{
    const int error = errno != 0 ? errno : EIO;
    TransportResponse response;
    response.error = error;
    response.message = std::string(operation) + ": " + modbus_strerror(error);
    // A reply that arrives after the time-out must not be taken as the answer to the next request.
    modbus_flush(context_);
    if (isConnectionError(error))
        throw ConnectionError(response.message);
    return response;
}

TransportResponse ModbusTransport::readInputRegisters(int unit, int address, int count)
{
    requireContext("read input registers");
    TransportResponse response;
    response.registers.resize(size_t(count));
    errno = 0;
    if (modbus_set_slave(context_, unit) != 0)
        return fail("read input registers");
    const int read = modbus_read_input_registers(context_, address, count, response.registers.data());
    if (read < 0)
        return fail("read input registers");
    response.registers.resize(size_t(read));
    return response;
}

TransportResponse ModbusTransport::readInputRegisters(int unit, int address, std::span<uint16_t> destination)
{
    requireContext("read input registers");
    errno = 0;
    if (modbus_set_slave(context_, unit) != 0)
        return fail("read input registers");
    const int read = modbus_read_input_registers(context_, address, int(destination.size()), destination.data());
    if (read < 0)
        return fail("read input registers");
    if (size_t(read) != destination.size()) {
        errno = EMBBADDATA;
        return fail("read input registers");
    }
    return {};
}

TransportResponse ModbusTransport::readHoldingRegisters(int unit, int address, int count)
{
    requireContext("read holding registers");
    TransportResponse response;
    response.registers.resize(size_t(count));
    errno = 0;
    if (modbus_set_slave(context_, unit) != 0)
        return fail("read holding registers");
    const int read = modbus_read_registers(context_, address, count, response.registers.data());
    if (read < 0)
        return fail("read holding registers");
    response.registers.resize(size_t(read));
    return response;
}

TransportResponse ModbusTransport::writeRegisters(int unit, int address, std::span<const uint16_t> values)
{
    requireContext("write registers");
    errno = 0;
    if (modbus_set_slave(context_, unit) != 0)
        return fail("write registers");
    if (modbus_write_registers(context_, address, int(values.size()), values.data()) < 0)
        return fail("write registers");
    return {};
}
