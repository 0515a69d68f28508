#pragma once
#include "LogOptions.h"

class Client;

// Runs "nimbo-cli log" on a connected client until the count is reached, an interrupt arrives or
// the connection is lost; returns the exit code.
int runLog(Client& client, const LogOptions& options);
