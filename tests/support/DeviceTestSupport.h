#pragma once
// Shared set-up of the bus tests and the device benchmark: a small language table, the level
// password as registers and a capture of the console.
#include "Client.h"
#include "ConsoleCapture.h"
#include "ImagePath.h"
#include "Language.h"
#include "TestSimulator.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// A language table with the keywords the device library prints or looks up.
inline QByteArray languageTable()
{
    QByteArray csv = "# keyword,English,German,Chinese\n";
    const char* messages[] = {"ConnectFirstText",       "WarnStaleData",        "WarnNoCompleteData",
                              "InfoApplyConfig",        "ErrWriteConfig",       "InfoSetAnalogBounds",
                              "ErrWriteTimeDate",       "ErrResetRegister",     "InfoApplyDACCalibration",
                              "ErrWriteDACCalibration", "ErrWriteDACOverwrite", "InfoStartAnalogTest",
                              "InfoStoppedAnalogTest"};
    for (const char* key : messages)
        csv += QByteArray(key) + ",Text of " + key + ",Text von " + key + ",文本 " + key + "\n";
    csv += "ErrWriteRefused,Register %d refused (%s),Register %d abgelehnt (%s),寄存器 %d 被拒绝（%s）\n";
    csv += "ErrWriteCommand,Text of ErrWriteCommand,Text von ErrWriteCommand,文本 ErrWriteCommand\n";
    for (int n = 0; n <= 35; ++n) {
        const QByteArray key = "Mix" + QByteArray::number(n).rightJustified(2, '0');
        csv += key + ",Model " + key + ",Modell " + key + ",模型 " + key + "\n";
    }
    csv += "Mix00Mix21,Base blend 21,Grundmischung 21,基础 21\n";
    csv += "Disabled,Off,Aus,关\nEnabled,On,An,开\nHourly,Hourly,Stündlich,每小时\n";
    for (const char* key : {"WIs", "Hs", "Hi", "Density", "RelativeDensity", "Z", "AFR", "SAFR", "MN", "WIi", "CO2",
                            "H2", "O2", "H2S", "Temperature", "Pressure", "N2"})
        csv += QByteArray(key) + ",Output " + key + ",Ausgang " + key + ",输出 " + key + "\n";
    return csv;
}

inline bool writeLanguageTable(const QString& folder)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath("Languages.csv"));
    return file.open(QIODevice::WriteOnly) && file.write(languageTable()) > 0;
}

// A six-character password as the three registers it is written in, first character low.
inline Client::PasswordRegisters passwordRegisters(const QByteArray& text)
{
    Client::PasswordRegisters words{};
    for (int i = 0; i < 3; ++i)
        words[size_t(i)] = uint16_t(uint8_t(text[2 * i]) | uint8_t(text[2 * i + 1]) << 8);
    return words;
}

// The simulator's default level password "LEVELn" for level n.
inline Client::PasswordRegisters levelPassword(int level)
{
    return passwordRegisters("LEVEL" + QByteArray::number(level));
}

// The level password "LEVEL5" as the three registers the password window takes.
inline Client::PasswordRegisters level5() { return levelPassword(5); }

inline QString tr(const char* key) { return Language::instance().translate(QString::fromLatin1(key)); }

}  // namespace testsupport
