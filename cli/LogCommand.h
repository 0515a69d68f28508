#pragma once
#include "LogOptions.h"

#include <QString>

class Client;

// Runs "nimbo-cli log" on a connected client until the count is reached, an interrupt arrives or
// the connection is lost; returns the exit code.
int runLog(Client& client, const LogOptions& options);

// Empty when the log file's folder exists and can be written to; otherwise why not. Checked
// before the first poll, so a mistyped folder ends the run at once instead of queueing rows.
QString logFolderProblem(const QString& file);
