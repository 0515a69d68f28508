#pragma once
#include "PublishOptions.h"

#include <QString>

// "nimbo-cli publish": the gateway. Polls every sensor once a second on the tool's mid-second grid
// and publishes the values to an MQTT broker; ends after --count polls or at SIGINT/SIGTERM,
// delivering what is buffered first. 0 when every message was acknowledged, 1 otherwise, 2 for a
// buffer folder that cannot be written.
int runPublish(const PublishOptions& options);

// Why messages cannot be kept in `folder` (made when missing); empty when they can.
QString bufferFolderProblem(const QString& folder);
