#pragma once
// The settings store's keys, in one place: what the tool wrote last time must be found again by
// the next version under the same names. Tests spell them out on their own, as a check.
#include <QString>

namespace SettingsKeys {
inline const QString windowSize = QStringLiteral("window size");
inline const QString windowPosition = QStringLiteral("window position");
inline const QString language = QStringLiteral("Language");
inline const QString communicationType = QStringLiteral("CommunicationType");
}  // namespace SettingsKeys
