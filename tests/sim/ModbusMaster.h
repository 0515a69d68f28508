/*
 * Wraps one libmodbus context in a move-only owner. A factory creates the context and sets its
 * unit and a 500 ms response timeout, connect() opens the link, and the reads and writes then run
 * on it. A read that does not deliver every requested register gives no value and such a write
 * gives false; lastError() then tells why, as long as nothing else has changed errno.
 */
#pragma once
// A plain libmodbus master for the simulator tests, closed and freed on every path.
#include <modbus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModbusMaster {
public:
    static ModbusMaster tcp(int port, int unit) { return ModbusMaster(modbus_new_tcp("127.0.0.1", port), unit); }
    static ModbusMaster rtu(const std::string& device, int unit)
    {
        return ModbusMaster(modbus_new_rtu(device.c_str(), 19200, 'N', 8, 1), unit);
    }
    // Empties the source, so its destructor does not free the context a second time.
    ModbusMaster(ModbusMaster&& other) noexcept : ctx(other.ctx) { other.ctx = nullptr; }
    ModbusMaster(const ModbusMaster&) = delete;
    ModbusMaster& operator=(const ModbusMaster&) = delete;
    ~ModbusMaster()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }

    // Creation can fail and leave ctx null, which shows up here as false. The other calls use ctx
    // unchecked, so check this result first.
    bool connect() { return ctx && modbus_connect(ctx) == 0; }
    void setUnit(int unit) { modbus_set_slave(ctx, unit); }
    // libmodbus takes seconds and microseconds apart: 1500 ms becomes 1 s and 500000 us.
    void setTimeout(int ms) { modbus_set_response_timeout(ctx, uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000); }

    std::optional<std::vector<uint16_t>> readInput(int address, int count)
    {
        std::vector<uint16_t> words(static_cast<size_t>(count));
        if (modbus_read_input_registers(ctx, address, count, words.data()) != count)
            return std::nullopt;
        return words;
    }
    std::optional<std::vector<uint16_t>> readHolding(int address, int count)
    {
        std::vector<uint16_t> words(static_cast<size_t>(count));
        if (modbus_read_registers(ctx, address, count, words.data()) != count)
            return std::nullopt;
        return words;
    }
    // The whole input image as the tool polls it: three blocks of 100.
    std::optional<std::vector<uint16_t>> readImage()
    {
        std::vector<uint16_t> image;
        for (int block = 0; block < 3; ++block) {
            const auto words = readInput(block * 100, 100);
            // One failed block discards the blocks already read, so a returned image has 300
            // words.
            if (!words)
                return std::nullopt;
            image.insert(image.end(), words->begin(), words->end());
        }
        return image;
    }
    bool write(int address, const std::vector<uint16_t>& values)
    {
        return modbus_write_registers(ctx, address, int(values.size()), values.data()) == int(values.size());
    }
    int lastError() const { return errno; }

private:
    ModbusMaster(modbus_t* context, int unit) : ctx(context)
    {
        if (ctx) {
            modbus_set_slave(ctx, unit);
            setTimeout(500);
        }
    }
    modbus_t* ctx = nullptr;
};
