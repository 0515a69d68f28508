#pragma once
#include "SnapshotMap.h"

// One complete poll: measured values, status and configuration parameters, raw diagnostics.
// Replaced as a whole and handed out by copy.
struct MeasurementSnapshot {
    SnapshotMap DataDict;
    SnapshotMap ParamDict;
    SnapshotMap ZelRawDict;

    bool operator==(const MeasurementSnapshot&) const = default;
};
