#pragma once
#include "PublishOptions.h"

#include <QString>
#include <optional>
#include <string>

// "nimbo-cli publish": the gateway. Polls every sensor once a second on the tool's mid-second grid
// and publishes the values to an MQTT broker; ends after --count polls or at SIGINT/SIGTERM,
// delivering what is buffered first. 0 when every message was acknowledged, 1 otherwise, 2 for a
// buffer folder that cannot be written. `password` is the broker login's, from takeBrokerPassword().
int runPublish(const PublishOptions& options, const std::optional<std::string>& password);

// The broker password from the environment variable NIMBO_MQTT_PASSWORD, read once: the variable is
// then removed, and its value overwritten where /proc/PID/environ shows it to the host's other
// processes of the same user for the life of the gateway. No value when it is not set. Call it
// before any other thread runs, as it changes the environment.
std::optional<std::string> takeBrokerPassword();
inline constexpr const char* brokerPasswordVariable = "NIMBO_MQTT_PASSWORD";

// Why messages cannot be kept in `folder` (made when missing); empty when they can.
QString bufferFolderProblem(const QString& folder);
