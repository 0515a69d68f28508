#pragma once
#include <QString>

// The sensor's configuration as read once per login, for the configuration form. Field order is
// the order the form consumes them in.
struct SettingsSnapshot {
    QString system_time;
    QString system_date;
    QString correlative_model;    // translated
    QString reference_condition;  // "[15:0]", "[60:14.696]", ...
    long long measurement_unit = 0;
    QString Nimbo_modbus_addr;
    QString mov_avg_Modbus;  // translated
    long long mov_avg_Modbus_count = 0;
    QString mov_avg_analog;  // translated
    long long mov_avg_analog_count = 0;
    QString analog_output;  // translated
    double analog_min = 0;  // rounded to 5 places
    double analog_max = 0;
    long long min_DAC = 0;
    long long max_DAC = 0;
    long long available_models = 0;
    long long custom_models = 0;
    long long avg_granularity = 0;
    QString mn_model;
    QString Nimbo_serial_ID_str;
    QString fv_str;
    long long flags1 = 0;
    long long flags2 = 0;

    bool operator==(const SettingsSnapshot&) const = default;
};
