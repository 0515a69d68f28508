#pragma once
#include "LinkArguments.h"

#include <QString>
#include <optional>
#include <vector>

// One sensor the gateway publishes: its name in the topics and its link.
struct SensorEntry {
    QString name;  // empty: the serial number the sensor reports, once a poll has read it
    LinkArguments link;

    // The link as a key: sensors with equal keys share one line and are polled in turn on it.
    QString linkKey() const;
};

// The sensors file of "nimbo-cli publish --sensors FILE": CSV with the header "name,link,unit" and
// one sensor a line, e.g. "site-a,tcp:10.0.0.5:502,18" or "site-b,rtu:/dev/ttyUSB0,18".
class SensorList {
public:
    // No value, and "line N: reason" (the header is line 1), for a file that does not form a list.
    static std::optional<std::vector<SensorEntry>> parse(const QString& text, QString* error);
    static std::optional<std::vector<SensorEntry>> readFile(const QString& path, QString* error);
    // A name usable as one topic level: not empty, none of '/', '+', '#', no control characters.
    static bool nameUsable(const QString& name);
};
