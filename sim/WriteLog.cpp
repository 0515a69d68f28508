#include "WriteLog.h"

#include <cstdio>

namespace nimbo::sim {

bool WriteLog::open(const std::string& path, std::string* error)
{
    if (path.empty())
        return true;
    file.open(path, std::ios::out | std::ios::trunc);
    if (!file) {
        if (error)
            *error = "cannot write the log file " + path;
        return false;
    }
    return true;
}

void WriteLog::add(const WriteRecord& record)
{
    entries.push_back(record);
    if (file.is_open()) {
        // Flushed per line so a reader sees each write as soon as it was answered.
        file << toJson(record) << '\n';
        file.flush();
    }
}

std::string WriteLog::toJson(const WriteRecord& record)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", record.time);
    std::string json = std::string("{\"time\":") + time + ",\"unit\":" + std::to_string(record.unit)
                       + ",\"address\":" + std::to_string(record.address) + ",\"values\":[";
    for (size_t i = 0; i < record.values.size(); ++i)
        json += (i ? "," : "") + std::to_string(record.values[i]);
    json += std::string("],\"accepted\":") + (record.accepted ? "true" : "false") + "}";
    return json;
}

}  // namespace nimbo::sim
