#pragma once

// The one rule for a sensor's Modbus address, shared by the connection panel, the configuration
// form and the client. On a serial line a device answers at 1-247: 0 is the broadcast address, to
// which no device replies, and 248-255 are reserved (the Modbus library refuses to send to them).
// A device given any other address could not be reached again over its serial line.
class ModbusAddress {
public:
    static constexpr int first = 1;
    static constexpr int last = 247;
    // Over TCP the unit a gateway, or a device reached directly, answers for itself.
    static constexpr int tcpOwnUnit = 255;

    // An address a device can be given and found at again.
    static bool isDeviceAddress(long long address);
    // An address the client may send a request to over a link of this kind.
    static bool isReachable(long long unit, bool tcp);
};
