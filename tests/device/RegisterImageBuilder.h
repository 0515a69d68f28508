/*
 * Builds the input registers of a sensor in memory. putReal stores a 32-bit float in two
 * neighbouring registers, while codes and other whole numbers go straight into the array.
 * plausibleImage starts from zeros and returns the image by value, so each test changes a copy of
 * its own.
 */
#pragma once
// A plausible register image of a sensor, changed per test case.
#include "FloatUtility.h"
#include "MeasurementDecoder.h"

inline void putReal(RegisterImage& image, int address, double value)
{
    // 1.0 is 0x3F800000 as a float, so the image gets 0 at address and 0x3F80 at address + 1. The
    // value has to fit a float, and both registers have to lie inside the image.
    const auto words = FloatUtility::float_to_16bits(value);
    image[size_t(address)] = words->first;  // input registers: low word at the lower address
    image[size_t(address) + 1] = words->second;
}

inline RegisterImage plausibleImage()
{
    // Registers not set below, 34 and 58 among them, read as 0.
    RegisterImage image{};
    const std::array<std::pair<int, double>, 14> measured{{{0, 10.0},
                                                           {2, 11.5},
                                                           {4, 10.25},
                                                           {6, 0.75},
                                                           {8, 0.58},
                                                           {10, 21.5},
                                                           {12, 1013.25},
                                                           {14, 2.5},
                                                           {16, 0.1},
                                                           {18, 9.0},
                                                           {30, 0.998},
                                                           {32, 9.5},
                                                           {36, 80.0},
                                                           {56, 1.5}}};
    for (const auto& [address, value] : measured)
        putReal(image, address, value);
    image[20] = 1;
    // Register 20 holds a single code, so the pairs after it start at the odd addresses 21 and 23.
    putReal(image, 21, 15.0);
    putReal(image, 23, 0.0);
    image[25] = 1;
    image[26] = 10;
    image[27] = 0;
    image[28] = 5;
    image[29] = 12;
    image[38] = 777;
    image[39] = 0;
    const std::array<uint16_t, 6> tcdAtStatus{0x0001, 0x2345, 0x6789, 0xABCD, 0xEF01, 0x2345};
    std::copy(tcdAtStatus.begin(), tcdAtStatus.end(), image.begin() + 40);
    image[48] = 2024;
    image[49] = 7;
    image[50] = 4;
    image[51] = 9;
    image[52] = 5;
    image[53] = 0;
    putReal(image, 54, 30.0);
    putReal(image, 60, 20.123456);
    putReal(image, 62, 0.0);
    image[64] = 800;
    image[65] = 4000;
    image[66] = 2;
    image[67] = 6;
    image[68] = 404;
    image[70] = 0;
    image[71] = 18;
    image[72] = 3;
    image[73] = 1;
    putReal(image, 74, 1234567.0);
    putReal(image, 80, 7.0);
    putReal(image, 84, 3.5);
    putReal(image, 86, 0.25);
    putReal(image, 96, 1.125);
    putReal(image, 98, 0.875);
    image[142] = 2;
    image[143] = 1;
    // Low word first here too: 0x3ADE * 65536 + 0x68B1 gives the number.
    image[144] = 0x68B1;  // 987654321
    image[145] = 0x3ADE;
    // Eighths are exact in binary, so 173 / 8.0 = 21.625 survives the float unchanged, and each
    // pair holds a value of its own that tells which address was read.
    for (int address : {152, 154, 156, 158, 160, 166, 168, 173, 175, 177})
        putReal(image, address, address / 8.0);
    for (int address : {162, 163, 164, 165, 170, 171, 172})
        image[size_t(address)] = uint16_t(address);
    const std::array<uint16_t, 6> tcdLate{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE, 0xFF00};
    std::copy(tcdLate.begin(), tcdLate.end(), image.begin() + 194);
    putReal(image, 277, 1.0);
    putReal(image, 279, 2.0);
    putReal(image, 281, 0.5);
    return image;
}
