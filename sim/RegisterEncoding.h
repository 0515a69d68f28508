#pragma once
// How the device keeps a single-precision real or a 32-bit integer in two 16-bit registers.
#include <cstdint>
#include <optional>

namespace nimbo::sim {

// Written apart from the tool's encoding on purpose, like the register map and the password check:
// the device's own reading of the registers is what the tool must match, and a shared encoding
// would agree with itself on any mistake. Which register takes which word is the caller's: input
// registers hold the low word first, holding registers the high word first.
class RegisterEncoding {
public:
    struct Words {
        uint16_t low = 0;
        uint16_t high = 0;
        bool operator==(const Words&) const = default;
    };

    // The IEEE 754 single nearest to `value`; none for a finite value that would round to infinity.
    static std::optional<Words> realWords(double value);
    static double real(Words words);
    static Words integerWords(uint32_t value);
    static uint32_t integer(Words words);
};

}  // namespace nimbo::sim
