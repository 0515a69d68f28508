#pragma once
// The settings store's keys, in one place: what the tool wrote last time must be found again by
// the next version under the same names. Tests spell them out on their own, as a check.
#include <QString>

namespace SettingsKeys {
inline const QString windowSize = QStringLiteral("window size");
inline const QString windowPosition = QStringLiteral("window position");
// The status box's height in pixels, as the user last set it with the splitter above it.
inline const QString statusHeight = QStringLiteral("status height");
// Whether the Output page's device information was unfolded.
inline const QString deviceInformationShown = QStringLiteral("device information shown");
inline const QString language = QStringLiteral("Language");
inline const QString communicationType = QStringLiteral("CommunicationType");
// The last link, so that a plain start offers it again. Passwords never go into this store.
inline const QString ipAddress = QStringLiteral("IPAddress");
inline const QString tcpPort = QStringLiteral("TCPPort");
inline const QString serialPort = QStringLiteral("SerialPort");
inline const QString modbusAddress = QStringLiteral("ModbusAddress");
}  // namespace SettingsKeys
