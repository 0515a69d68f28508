#include "ModbusAddress.h"

bool ModbusAddress::isDeviceAddress(long long address) { return address >= first && address <= last; }

bool ModbusAddress::isReachable(long long unit, bool tcp)
{
    return isDeviceAddress(unit) || (tcp && unit == tcpOwnUnit);
}
