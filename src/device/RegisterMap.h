#pragma once
// The sensor's register numbers as the tool uses them: the client, its commands, the decoder and
// the login share this one map. The simulator keeps an independent map of its own on purpose, so
// a wrong number here shows up as a failing test instead of agreeing with itself.

namespace RegisterMap {

// Holding registers (function 3 to read, function 16 to write).
inline constexpr int modbusAddress = 49;      // the device's own address; the login's presence probe
inline constexpr int passwordWindow = 100;    // level password, 3 registers, opens protected writes
inline constexpr int interfacePassword = 106;  // 3 registers, written at login only
inline constexpr int levelPassword = 109;      // 3 registers, written at login only
inline constexpr int loginPasswordCount = 6;   // 106-111, cleared together after every check

// Input registers (function 4).
inline constexpr int passwordResult = 70;     // the device's verdict on the login passwords

}  // namespace RegisterMap
