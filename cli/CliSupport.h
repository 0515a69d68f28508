#pragma once
#include "PollOptions.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <string>

class Client;

// What the poll and log commands share: the interrupt flag, the waits and the connection.
namespace cli {

using Clock = std::chrono::steady_clock;

// Makes std::cout, where the client and the log writer print their console texts, write to standard
// error, one line per text: those texts carry no line break of their own, as the tool's console
// makes a paragraph of each. Standard output stays free for the poll command's JSON lines.
void routeConsoleToStandardError();

// Writes "nimbo-cli: TEXT" and a line break to standard error in one write, so that lines of
// several threads do not interleave.
void report(const std::string& text);

// Set by SIGINT and SIGTERM once installInterruptHandlers() ran. With `endAtOnceWhenRepeated`, for
// a command whose end may wait long, a second signal ends the process at once, killed by that
// signal (a shell reports 128 + its number: 130 for Ctrl+C).
extern std::atomic<bool> interrupted;
void installInterruptHandlers(bool endAtOnceWhenRepeated = false);

// Sleeps until `deadline` in short steps, so that `stop` (or an interrupt) ends the wait promptly.
// False when the wait ended early.
bool sleepUntil(Clock::time_point deadline, const std::atomic<bool>& stop);

// "HOST:PORT" or the serial device, for messages.
QString where(const PollOptions& options);
// "no complete answer from the device at WHERE, Modbus address N", for the end of a run.
QString noAnswer(const PollOptions& options);
// Connects the client as the options say; on failure prints why and returns false.
bool connect(Client& client, const PollOptions& options);

}  // namespace cli
