#pragma once
#include "MeasurementSnapshot.h"

#include <QStringView>
#include <initializer_list>
#include <string>
#include <utility>

// One JSON line of a poll: the stale counter and the three snapshot maps in their own order.
// Reals read back as the same double; non-finite reals become null.
class SnapshotJson {
public:
    // Text fields to add after the maps, in the given order.
    using Fields = std::initializer_list<std::pair<const char*, QStringView>>;

    static std::string line(int staleCounter, const MeasurementSnapshot& snapshot, Fields extra = {});
    static std::string quoted(QStringView text);
    // Appends `text` as a JSON string; built in place, as a gateway writes thousands a second.
    static void appendQuoted(std::string& out, QStringView text);
};
