#pragma once
// The command line of nimbo-sim. Passwords never come from the command line: the defaults are the
// simulator's documented test passwords, others come from a file (--passwords).
#include "Simulator.h"

#include <string>
#include <vector>

namespace nimbo::sim {

struct ParsedArguments {
    SimulatorOptions options;
    bool help = false;
    bool version = false;
    int fleet = 0;      // 0: one sensor; N: N sensors on N consecutive TCP ports or on one pty
    std::string error;  // non-empty: wrong or missing arguments
};

class SimulatorArguments {
public:
    static ParsedArguments parse(const std::vector<std::string>& arguments);
    static std::string usage();
    // Lines "interface=..." and "level0=..." to "level5=..."; '#' starts a comment line.
    static bool readPasswordFile(const std::string& path, SimulatorOptions& options, std::string& error);
};

}  // namespace nimbo::sim
