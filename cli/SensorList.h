#pragma once
#include "LinkArguments.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One sensor the gateway publishes: its name in the topics and its link.
struct SensorEntry {
    QString name;  // empty: the serial number the sensor reports, once a poll has read it
    LinkArguments link;
    int line = 0;  // its line in the sensors file; 0: given on the command line

    // The link as a key: sensors with equal keys share one line and are polled in turn on it.
    QString linkKey() const;
    // The topic level of a sensor that no name or serial number names yet: its link and unit,
    // with every character other than letters, digits, '.', '-' and '_' made '_'
    // ("tcp_10.0.0.5_502_18").
    QString linkLevel() const;
};

// The sensors file of "nimbo-cli publish --sensors FILE": CSV with the header "name,link,unit" and
// one sensor a line, e.g. "site-a,tcp:10.0.0.5:502,18" or "site-b,rtu:/dev/ttyUSB0,18".
class SensorList {
public:
    // A name is one topic level that a dashboard shows: short enough for any topic to stay far
    // within MQTT's limit, whatever the prefix.
    static constexpr int maxNameCharacters = 64;
    // The level under the prefix where the gateways publish their own status.
    static inline const QString gatewayLevel = QStringLiteral("gateway");

    // No value, and "line N: reason" (the header is line 1), for a file that does not form a list.
    static std::optional<std::vector<SensorEntry>> parse(const QString& text, QString* error);
    // The file's bytes, which must be UTF-8 (a byte order mark is allowed); a byte that is not is
    // refused with its line and column.
    static std::optional<std::vector<SensorEntry>> parseBytes(const QByteArray& bytes, QString* error);
    static std::optional<std::vector<SensorEntry>> readFile(const QString& path, QString* error);

    // Why `name` cannot name a sensor in the topics, or an empty text: it must be 1-64 printable
    // characters without '/', '+' or '#', no blank at either end, and not "gateway". `at` says
    // where a refused character stands, given its index in `name`; by default "at character N".
    static QString nameProblem(const QString& name, const std::function<QString(qsizetype)>& at = {});
    // Why `text` cannot stand in a topic, or an empty text: a control or format character, a line
    // or paragraph separator, a surrogate or a code point Unicode has not assigned. Such a
    // character is invisible or breaks the lines of whatever shows the topic.
    static QString unprintableProblem(const QString& text, const std::function<QString(qsizetype)>& at = {});
};
