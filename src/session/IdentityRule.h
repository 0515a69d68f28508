#pragma once
#include "SnapshotMap.h"

#include <QString>
#include <optional>

// Whether the device answering is still the one logged in to, judged from the serial number each
// snapshot carries. A serial number that keeps changing means more than one device answers. A
// device that was replaced shows one change and then a steady new number: it still counts as a
// change while it differs from the last number seen twice in a row. A change is tolerated for up to
// three snapshots in a row; the fourth reports another device.
struct IdentityRule {
    std::optional<QString> previousSerial;   // of the previous snapshot
    std::optional<QString> confirmedSerial;  // seen twice in a row, not since replaced
    int changes = 0;                         // snapshots in a row that differed

    bool operator==(const IdentityRule&) const = default;

    // The state after a snapshot carrying `serial` (none when it had no serial number) and whether
    // the device still counts as the same.
    struct Step;
    static Step next(const IdentityRule& state, const std::optional<QString>& serial);
    // The serial number a snapshot's parameters carry, as the output page shows it.
    static std::optional<QString> serialOf(const SnapshotMap& ParamDict);
};

struct IdentityRule::Step {
    IdentityRule state;
    bool sameDevice = true;
};
