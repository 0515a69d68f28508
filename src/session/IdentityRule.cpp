#include "IdentityRule.h"

#include "NumberText.h"

IdentityRule::Step IdentityRule::next(const IdentityRule& state, const std::optional<QString>& serial)
{
    Step step{state, true};
    IdentityRule& after = step.state;
    const bool differs =
        serial != state.previousSerial || (state.confirmedSerial.has_value() && serial != state.confirmedSerial);
    if (differs && state.changes > 2) {
        step.sameDevice = false;
        after.changes = 0;
        after.confirmedSerial.reset();
    } else if (differs) {
        ++after.changes;
    } else {
        after.changes = 0;
        after.confirmedSerial = serial;
    }
    after.previousSerial = serial;
    return step;
}

std::optional<QString> IdentityRule::serialOf(const SnapshotMap& ParamDict)
{
    const SnapshotValue* value = ParamDict.find("QuillonNimboSerialNumber");
    if (!value)
        return std::nullopt;
    if (const auto* whole = std::get_if<long long>(value))
        return QString::number(*whole);
    if (const auto* real = std::get_if<double>(value))
        return NumberText::text(*real);
    return std::get<QString>(*value);
}
