#pragma once
#include <optional>

// The sensor's configuration as one apply writes it, in device codes. A value without content is
// not written, so the device keeps its own: the form could not vouch for it, or nobody supplied it.
struct Configuration {
    std::optional<long long> unit;                 // 1-4, the unit sets in order
    std::optional<long long> reference_condition;  // 1-10
    std::optional<long long> moving_avg_modbus;    // 0 off, 1 on
    std::optional<long long> moving_avg_number_modbus;
    std::optional<long long> moving_avg_analog;
    std::optional<long long> moving_avg_number_analog;
    std::optional<long long> composition_range;  // the model's number
    std::optional<long long> mn_model;           // 0 "MNISO", 1 "MNEN 16726:2015"
    std::optional<long long> analog_output;      // 1-17
    std::optional<double> avg_granularity;       // seconds
    std::optional<long long> system_serial;
    std::optional<long long> modbus_address;
    // A manual range of the 4-20 mA output: the values at 4 mA and at 20 mA.
    std::optional<double> custom_analog_min;
    std::optional<double> custom_analog_max;

    bool operator==(const Configuration&) const = default;
};

// The external H2 values the input page hands the sensor.
struct ExternalInputs {
    double ExtH2WIS = 0;  // Wobbe index
    double ExtH2HHV = 0;  // calorific value
    double ExtH2Den = 0;  // density

    bool operator==(const ExternalInputs&) const = default;
};
