#include "PasswordCheck.h"

namespace nimbo::sim {

PasswordCheck::PasswordCheck(const std::string& interfacePassword, const std::vector<std::string>& levelPasswords)
    : interfaceWords(toWords(interfacePassword))
{
    for (const auto& password : levelPasswords)
        levelWords.push_back(toWords(password));
}

// Written apart from the tool's encoder on purpose: the device's own reading of the registers is
// what the tool must match, and a shared encoder would agree with itself on any mistake.
PasswordCheck::Words PasswordCheck::toWords(const std::string& password)
{
    const auto first = password.find_first_not_of(" \t\r\n");
    const auto last = password.find_last_not_of(" \t\r\n");
    const std::string trimmed = first == std::string::npos ? std::string{} : password.substr(first, last - first + 1);
    Words words{};
    for (size_t i = 0; i < trimmed.size() && i < 6; ++i) {
        const auto byte = uint16_t(static_cast<unsigned char>(trimmed[i]));
        words[i / 2] = uint16_t(words[i / 2] | (i % 2 == 0 ? byte : uint16_t(byte << 8)));
    }
    return words;
}

uint16_t PasswordCheck::loginResult(const Words& interfaceGiven, const Words& levelGiven) const
{
    if (interfaceGiven != interfaceWords)
        return wrongInterfacePassword;
    if (const auto granted = level(levelGiven))
        return uint16_t(levelGranted + *granted);
    return wrongLevelPassword;
}

std::optional<int> PasswordCheck::level(const Words& words) const
{
    if (words == Words{})
        return std::nullopt;  // zeros close the window, whatever the configured passwords are
    // The highest level wins should two levels share a password.
    for (int k = int(levelWords.size()) - 1; k >= 0; --k)
        if (levelWords[size_t(k)] == words)
            return k;
    return std::nullopt;
}

}  // namespace nimbo::sim
