#include "SnapshotJson.h"

#include "NumberText.h"

#include <cmath>
#include <cstdio>

std::string SnapshotJson::quoted(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

namespace {

std::string value(const SnapshotValue& v)
{
    if (const auto* real = std::get_if<double>(&v))
        return std::isfinite(*real) ? NumberText::shortest(*real) : "null";
    if (const auto* integer = std::get_if<long long>(&v))
        return std::to_string(*integer);
    return SnapshotJson::quoted(std::get<QString>(v));
}

std::string object(const SnapshotMap& map)
{
    std::string out = "{";
    for (const auto& [key, v] : map) {
        if (out.size() > 1)
            out += ", ";
        out += SnapshotJson::quoted(key) + ": " + value(v);
    }
    return out + '}';
}

}  // namespace

std::string SnapshotJson::line(int staleCounter, const MeasurementSnapshot& snapshot)
{
    return "{\"stale_counter\": " + std::to_string(staleCounter) + ", \"DataDict\": " + object(snapshot.DataDict)
           + ", \"ParamDict\": " + object(snapshot.ParamDict) + ", \"ZelRawDict\": " + object(snapshot.ZelRawDict)
           + "}";
}
