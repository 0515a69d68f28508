#pragma once
#include <cstdint>
#include <optional>
#include <utility>

// 32-bit quantities as pairs of 16-bit registers. Pairs are always (low word, high word); input
// registers carry the low word at the lower address, holding registers are written high word first.
class FloatUtility {
public:
    using WordPair = std::pair<uint16_t, uint16_t>;  // (low, high)

    // Nearest single-precision pattern; no value for a finite number beyond single range.
    static std::optional<WordPair> float_to_16bits(double value);
    static double bits16_to_float(uint16_t low, uint16_t high);
    // No value for a negative number or one above 2^32 - 1.
    static std::optional<WordPair> Int32To16Bits(long long value);
    static uint32_t bits16_to_ulong(uint16_t low, uint16_t high);
};
