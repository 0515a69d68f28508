#include "RegisterEncoding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace nimbo::sim {

std::optional<RegisterEncoding::Words> RegisterEncoding::realWords(double value)
{
    // Values up to half a unit in the last place above the largest single still round down to it;
    // converting anything larger to float is undefined behaviour, so it is refused first.
    constexpr float largest = std::numeric_limits<float>::max();
    static const double halfStep = (double(largest) - double(std::nextafter(largest, 0.0f))) / 2;
    if (std::isfinite(value) && std::fabs(value) >= double(largest) + halfStep)
        return std::nullopt;
    const float single = static_cast<float>(value);
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof single);
    std::memcpy(&bits, &single, sizeof bits);
    return integerWords(bits);
}

double RegisterEncoding::real(Words words)
{
    const uint32_t bits = integer(words);
    float single = 0;
    std::memcpy(&single, &bits, sizeof single);
    return single;
}

RegisterEncoding::Words RegisterEncoding::integerWords(uint32_t value)
{
    return Words{static_cast<uint16_t>(value % 65536u), static_cast<uint16_t>(value / 65536u)};
}

uint32_t RegisterEncoding::integer(Words words) { return uint32_t(words.high) * 65536u + words.low; }

}  // namespace nimbo::sim
