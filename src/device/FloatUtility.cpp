#include "FloatUtility.h"

#include <bit>
#include <cmath>

std::optional<FloatUtility::WordPair> FloatUtility::float_to_16bits(double value)
{
    // Beyond FLT_MAX plus half an ulp the value would round to infinity: refuse it (casting such a
    // double to float is undefined behaviour, so check before converting).
    static const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= overflow)
        return std::nullopt;
    const uint32_t pattern = std::bit_cast<uint32_t>(float(value));
    return WordPair{uint16_t(pattern & 0xFFFFu), uint16_t(pattern >> 16)};
}

double FloatUtility::bits16_to_float(uint16_t low, uint16_t high)
{
    const uint32_t pattern = (uint32_t(high) << 16) | low;
    return double(std::bit_cast<float>(pattern));
}

std::optional<FloatUtility::WordPair> FloatUtility::Int32To16Bits(long long value)
{
    if (value < 0 || value > 0xFFFFFFFFLL)
        return std::nullopt;
    const auto pattern = uint32_t(value);
    return WordPair{uint16_t(pattern & 0xFFFFu), uint16_t(pattern >> 16)};
}

uint32_t FloatUtility::bits16_to_ulong(uint16_t low, uint16_t high) { return (uint32_t(high) << 16) | low; }
