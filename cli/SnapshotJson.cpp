/*
 * Builds one JSON object as text by appending piece by piece to a single string. The counter comes
 * first, then each map goes through appendObject, which writes the keys itself and leaves the
 * values to appendValue; keys and text values alike end in appendQuoted, the one place that
 * escapes. The result has no line break at its end, so the caller adds it.
 */
#include "SnapshotJson.h"

#include "NumberText.h"

#include <cmath>
#include <cstdio>

std::string SnapshotJson::quoted(QStringView text)
{
    std::string out;
    appendQuoted(out, text);
    return out;
}

void SnapshotJson::appendQuoted(std::string& out, QStringView text)
{
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // A run of non-ASCII characters through Qt's encoder, which keeps surrogate pairs
            // together; its bytes, all from 0x80 up, never need escaping.
            qsizetype end = i + 1;
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            const QByteArray utf8 = text.sliced(i, end - i).toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
            // The loop's own ++i then lands on end, the first ASCII character after the run.
            i = end - 1;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                // Here c is 0x20 to 0x7F, so the cast loses nothing.
                out += char(c);
            }
        }
    }
    out += '"';
}

namespace {

// The last branch takes a QString for granted: std::get throws if v holds another type, so a new
// alternative needs its own branch.
void appendValue(std::string& out, const SnapshotValue& v)
{
    if (const auto* real = std::get_if<double>(&v)) {
        // JSON has no notation for NaN or infinity.
        if (std::isfinite(*real))
            NumberText::appendShortest(out, *real);
        else
            out += "null";
    } else if (const auto* integer = std::get_if<long long>(&v))
        out += std::to_string(*integer);
    else
        SnapshotJson::appendQuoted(out, std::get<QString>(v));
}

void appendObject(std::string& out, const SnapshotMap& map)
{
    out += '{';
    bool first = true;
    for (const auto& [key, v] : map) {
        if (!first)
            out += ", ";
        first = false;
        SnapshotJson::appendQuoted(out, key);
        out += ": ";
        appendValue(out, v);
    }
    out += '}';
}

}  // namespace

std::string SnapshotJson::line(int staleCounter, const MeasurementSnapshot& snapshot, Fields extra)
{
    std::string out;
    out.reserve(2048);  // a whole measurement, so the line is built without moving
    out += "{\"stale_counter\": ";
    out += std::to_string(staleCounter);
    out += ", \"DataDict\": ";
    appendObject(out, snapshot.DataDict);
    out += ", \"ParamDict\": ";
    appendObject(out, snapshot.ParamDict);
    out += ", \"ZelRawDict\": ";
    appendObject(out, snapshot.ZelRawDict);
    for (const auto& [name, text] : extra) {
        out += ", \"";
        // The name goes in unescaped, unlike its text, so it must hold no quote, backslash or
        // control character.
        out += name;
        out += "\": ";
        appendQuoted(out, text);
    }
    out += '}';
    return out;
}
