#pragma once
// Every write request the simulated device received, kept in memory and, when a file is given,
// appended to it as one JSON object per line. Not thread-safe; the owner serialises access.
#include "Simulator.h"

#include <fstream>
#include <string>
#include <vector>

namespace nimbo::sim {

class WriteLog {
public:
    // An empty path keeps the log in memory only.
    bool open(const std::string& path, std::string* error);
    void add(const WriteRecord& record);
    const std::vector<WriteRecord>& records() const { return entries; }
    void clear() { entries.clear(); }
    static std::string toJson(const WriteRecord& record);

private:
    std::vector<WriteRecord> entries;
    std::ofstream file;
};

}  // namespace nimbo::sim
