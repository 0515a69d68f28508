#pragma once
#include <QString>

// What a device command achieved, for callers that show it. The console texts are printed by the
// command itself; a lost connection is thrown as ConnectionError instead.
enum class CommandResult {
    Sent,            // every write was accepted
    NotConnected,    // nothing written
    AlreadyRunning,  // nothing written: the device is busy with it already (a boost)
    Rejected,        // a write got an error reply; the writes after it were not made
    EncodingFailed,  // a value cannot be put into registers; stopped after closing the window
};

// The first write of a protected command that got an error reply.
struct WriteFailure {
    enum class Stage { Open, Write, Close };
    Stage stage = Stage::Write;
    int address = 0;
    QString reason;  // the Modbus library's text
};
