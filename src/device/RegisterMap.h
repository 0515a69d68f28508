#pragma once
// The sensor's register numbers as the tool uses them: the client, its commands, the decoder and
// the login share this one map. The simulator keeps an independent map of its own on purpose, so
// a wrong number here shows up as a failing test instead of agreeing with itself.
// A real or 32-bit value takes two registers from the number given; a run of values is named by its
// first register.

namespace RegisterMap {

// Holding registers (function 3 to read, function 16 to write).
inline constexpr int modbusAddress = 49;       // the device's own address; the login's presence probe
inline constexpr int passwordWindow = 100;     // level password, 3 registers, opens protected writes
inline constexpr int validationOutput = 104;   // 1: the device outputs its validation values
inline constexpr int interfacePassword = 106;  // 3 registers, written at login only
inline constexpr int levelPassword = 109;      // 3 registers, written at login only
inline constexpr int loginPasswordCount = 6;   // 106-111, cleared together after every check

inline constexpr int unitSelection = 0;           // unit code, then the reference condition code
inline constexpr int movingAverageSelection = 2;  // Modbus type and count, analog type and count
inline constexpr int clock = 10;                  // year, month, day, hour, minute, second
inline constexpr int boost = 16;                  // 1 starts the sensor's five-minute boost
inline constexpr int compositionRangeSelection = 18;
inline constexpr int mnModelSelection = 19;
inline constexpr int dacCalibration = 30;  // DAC counts for 4 mA, then for 20 mA
inline constexpr int dacTestEnable = 32;   // 1 drives the test code, 0 stops
inline constexpr int dacTestCode = 33;
inline constexpr int analogOutputSelection = 34;
inline constexpr int customAnalogMin = 35;          // real
inline constexpr int customAnalogMax = 37;          // real
inline constexpr int avgGranularitySelection = 39;  // real
inline constexpr int sensorCommand = 41;            // zero and span command codes
inline constexpr int spanGas = 52;                  // real, mole percent
inline constexpr int ExtH2WIS = 73;                 // real; read back at input ExtH2WISReadBack
inline constexpr int ExtH2HHV = 75;                 // real
inline constexpr int ExtH2Den = 77;                 // real
inline constexpr int systemSerial = 112;            // uint32

// Input registers (function 4).
inline constexpr int passwordResult = 70;  // the device's verdict on the login passwords

// Measured values, reals.
inline constexpr int WIs = 0;
inline constexpr int Hs = 2;
inline constexpr int Hi = 4;
inline constexpr int Density = 6;
inline constexpr int RelativeDensity = 8;
inline constexpr int Temperature = 10;
inline constexpr int Pressure = 12;
inline constexpr int CO2 = 14;
inline constexpr int H2 = 16;
inline constexpr int WIi = 18;
inline constexpr int Z = 30;
inline constexpr int AFR = 32;
inline constexpr int MN = 36;
inline constexpr int N2 = 56;
inline constexpr int timeConstant = 84;                   // validation value set only
inline constexpr int transfer = 86;                       // validation value set only
inline constexpr int normalizedViscosity = 96;            // validation value set only
inline constexpr int normalizedThermalConductivity = 98;  // validation value set only

// Status and configuration.
inline constexpr int unit = 20;
inline constexpr int referenceConditions = 21;  // two reals, T1 then T2
inline constexpr int modbusMovingAverage = 25;  // code
inline constexpr int modbusMovingAverageCount = 26;
inline constexpr int analogMovingAverage = 27;  // code
inline constexpr int analogMovingAverageCount = 28;
inline constexpr int firmwareBuild = 29;  // bits 0-5
inline constexpr int viscositySensorID = 38;
inline constexpr int mnModel = 39;               // code
inline constexpr int CH4Calibration = 40;        // bit 1 zeroed, bit 2 spanned
inline constexpr int tcdSensorIDFirmware3 = 40;  // 6 words, read with firmware 3.x
inline constexpr int status1 = 46;               // bit 15: boosting
inline constexpr int status2 = 47;               // bit 13: CO2 zeroed, bit 14: CO2 spanned
inline constexpr int date = 48;                  // year, month, day
inline constexpr int time = 51;                  // hour, minute, second
inline constexpr int avgGranularity = 54;        // real
inline constexpr int analogMax = 60;             // real, the value at 20 mA
inline constexpr int analogMin = 62;             // real, the value at 4 mA
inline constexpr int minDAC = 64;                // DAC count calibrated for 4 mA
inline constexpr int maxDAC = 65;                // DAC count calibrated for 20 mA
inline constexpr int analogOutput = 66;          // code 1-17
inline constexpr int correlativeModel = 67;      // code
inline constexpr int firmwareVersion = 68;       // three decimal digits
inline constexpr int deviceModbusAddress = 71;
inline constexpr int availableModels = 72;
inline constexpr int hardwareModel = 73;  // code 1-4
inline constexpr int serialNumber = 74;   // real
inline constexpr int customModels = 80;   // real
inline constexpr int flags1 = 142;
inline constexpr int flags2 = 143;
inline constexpr int boardSerial = 144;  // uint32

// The calibration flags: set while the device reports the procedure as done.
inline constexpr unsigned CH4ZeroedBit = 0x0002;   // in CH4Calibration
inline constexpr unsigned CH4SpannedBit = 0x0004;  // in CH4Calibration
inline constexpr unsigned CO2ZeroedBit = 0x2000;   // in status2
inline constexpr unsigned CO2SpannedBit = 0x4000;  // in status2

// Raw values of the sensor core: reals, except the single words noted.
inline constexpr int baselineAll = 152;
inline constexpr int baselineMin = 154;
inline constexpr int baselineMax = 156;
inline constexpr int abSum = 158;
inline constexpr int bbSum = 160;
inline constexpr int dpMin = 162;      // word
inline constexpr int hsToDPMin = 163;  // word
inline constexpr int dpMax = 164;      // word
inline constexpr int csToDPMax = 165;  // word
inline constexpr int rhp = 166;
inline constexpr int dhp = 168;
inline constexpr int dacStart = 170;      // word
inline constexpr int heatDuration = 171;  // word
inline constexpr int dpHeatLast = 172;    // word
inline constexpr int hybAt1 = 173;
inline constexpr int normTau = 175;
inline constexpr int r2 = 177;

inline constexpr int tcdSensorID = 194;       // 6 words, read with firmware other than 3.x
inline constexpr int ExtH2WISReadBack = 277;  // real
inline constexpr int ExtH2HHVReadBack = 279;  // real
inline constexpr int ExtH2DenReadBack = 281;  // real

}  // namespace RegisterMap
