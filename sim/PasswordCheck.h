#pragma once
// The device's password rules: the interface password and six level passwords as register
// triples, the login result code and the password window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbo::sim {

class PasswordCheck {
public:
    using Words = std::array<uint16_t, 3>;

    // Login result codes reported at input register 70.
    static constexpr uint16_t levelGranted = 100;  // plus the level
    static constexpr uint16_t wrongLevelPassword = 111;
    static constexpr uint16_t wrongInterfacePassword = 222;

    PasswordCheck(const std::string& interfacePassword, const std::vector<std::string>& levelPasswords);

    // The trimmed text's first six UTF-8 bytes, two per register, the first byte of a pair in the
    // low byte; missing bytes are 0.
    static Words toWords(const std::string& password);

    uint16_t loginResult(const Words& interfaceWords, const Words& levelWords) const;
    // The level whose password the words hold, if any (the password window).
    std::optional<int> level(const Words& words) const;

private:
    Words interfaceWords{};
    std::vector<Words> levelWords;
};

}  // namespace nimbo::sim
