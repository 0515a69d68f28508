#pragma once
#include "MeasurementSnapshot.h"

#include <string>

// One JSON line of a poll: the stale counter and the three snapshot maps in their own order.
// Reals read back as the same double; non-finite reals become null.
class SnapshotJson {
public:
    static std::string line(int staleCounter, const MeasurementSnapshot& snapshot);
    static std::string quoted(const QString& text);
};
