#pragma once

// What a device command achieved, for callers that show it. The console texts are printed by the
// command itself; a lost connection is thrown as ConnectionError instead.
enum class CommandResult {
    Sent,            // every write was made (responses are not awaited beyond the checked ones)
    NotConnected,    // nothing written
    AlreadyRunning,  // nothing written: the device is busy with it already (a boost)
    Rejected,        // a checked write got an error reply (e.g. the password window did not open)
    EncodingFailed,  // a value cannot be put into registers; stopped after closing the window
};
