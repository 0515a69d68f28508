// Checks the shipped language table (Images/Languages.csv beside the program) against what the
// program looks up and how it uses the texts.
#include "Defines.h"
#include "ImagePath.h"
#include "Language.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>
#include <set>

namespace {

// Every keyword the program looks up. "$HW_NAME$Mix21" is also looked up with each hardware name.
// clang-format off
const QStringList lookedUpKeywords = {
    "$HW_NAME$Mix21", "10Minutes", "15Minutes", "1Minute", "1Second", "20mA", "20mAAdjustment",
    "20mACalibrationCounter", "20mAEquivalent", "2Minutes", "30Minutes", "3Minutes",
    "4-20mAMovingAverage", "4-20mAMovingAverageCount", "4-20mAOutputParameter",
    "4-20mAOutputRange", "4mA", "4mAAdjustment", "4mACalibrationCounter", "4mAEquivalent",
    "5Minutes", "60Minutes", "ActiveMA", "AFR", "AnalogMA", "AnalogStartButton",
    "AnalogStopButton", "Apply", "ApplyingChanges", "ApplyingValue", "ApplyingValues",
    "Boost5Min", "BOOSTING", "Calibration4-20mA", "CH4", "CH4ZeroMedium", "CheckListNotCompleted",
    "Close", "CO2", "CommunicationType", "COMPorts", "CONFIGURATION", "ConnectFirstText", "ContactDWL",
    "ContactTavrix", "ContactVRN", "CopyrightText", "CorrelativeModel", "DACValue", "DataLogging",
    "Default", "Density", "DEVICEINFORMATION", "Disabled", "DurationSpan", "DurationValidation",
    "DurationZero", "Enabled", "ErrAnalogMax", "ErrAnalogMin", "ErrAnalogNum", "ErrAnalogRange",
    "ErrAnalogBounds", "ErrAnalogSingleNum", "ErrCommandLost", "ErrComPort", "ErrEncodeConfig", "ErrExtH2NotNumber", "ErrInvalidConnectionInfoText", "ErrIPAddress",
    "ErrIPAddressInt", "ErrLevelPass", "ErrLevelPassNoID", "ErrLoginFailed", "ErrLostCOMPort",
    "ErrLostTCPPort", "ErrModbus", "ErrModbusAddress", "ErrModbusAddressInt", "ErrModbusAddressLink", "ErrModbusCom",
    "ErrModbusFail", "ErrModbusNotNumber", "ErrModbusRange", "ErrMolePercent", "ErrMovingAverageCount", "ErrPass", "ErrPassNoID",
    "ErrPlotRangeTable",
    "ErrResetRegister", "ErrStaleData", "ErrSystemSerialRange", "ErrTCPFail", "ErrUnexpected", "ErrUpdatePassSetting",
    "ErrVerifyPass", "ErrWriteBoost", "ErrWriteConfig", "ErrWriteDACCalibration",
    "ErrWriteDACOverwrite", "ErrWriteLevelPass", "ErrWritePass", "ErrWriteTimeDate",
    "ErrWrongNimbo", "FirmwareVersion", "FlowRate", "Graph", "GraphicalOutput", "H2", "H2S", "Hi", "Hourly",
    "Hs", "InactiveNoMA", "InfoAnalog", "InfoAnalogAverage", "InfoAnalogMax", "InfoAnalogMin",
    "InfoAnalogParameter", "InfoAnalogRangeInfo", "InfoAnalogSingle", "InfoApplyConfig",
    "InfoApplyDACCalibration", "InfoAuthorizationEnter", "InfoAvgGranularity", "InfoBoosting", "InfoBoostFinished", "InfoBoostStarted",
    "InfoBoostingSeconds", "InfoBoostOutput", "InfoCO2NotAvailable", "InfoCommunication", "InfoCOMPort", "InfoCSVRecovered",
    "InfoCorrelative", "InfoDAC", "InfoGUIPassword", "InfoH2NotAvailable", "InfoIPAddress",
    "InfoIPPort", "InfoLanguage", "InfoLevel0", "InfoLevel1", "InfoLevel2", "InfoLevel3",
    "InfoLevel4", "InfoLevel5", "InfoLogging", "InfoLoggingPopup", "InfoLoggingStopped", "InfoLogGranularity",
    "InfoLogin", "InfoLoginCancelled", "InfoLoginProcess", "InfoLogoutUser", "InfoMethaneNumber", "InfoModbus", "InfoModelNotAvailable", "InfoModbusAverage",
    "InfoNotLogin", "InfoPlotMax", "InfoPlotMin", "InfoPlotMinMax", "InfoPlotOutput",
    "InfoReference", "Information", "InfoSetAnalogBounds", "InfoSetModbus", "InfoSetNimboTime",
    "InfoSettingDefaultMinMax", "InfoStandards1", "InfoStandards2", "InfoStandards3",
    "InfoStandards4", "InfoStandards5", "InfoStartAnalogTest", "InfoStoppedAnalogTest",
    "InfoSystemSerial", "InfoText", "InfoValidationStarted", "InfoUnit", "Input", "INPUT-VALUES", "InterfacePass", "IPAddress",
    "InterfaceTitle", "Language", "LevelPass", "LoggingFormat", "LoggingGranularity", "Login",
    "LoginTitle", "Logout", "LogTimeFormatComma", "Manual", "ManualNIMBODateAndTime", "Maximum",
    "MeteringReferenceConditions", "MethaneNumber", "Minimum", "Mix00", "Mix01", "Mix02", "Mix03",
    "Mix04", "Mix05", "Mix06", "Mix07", "Mix08", "Mix09", "Mix10", "Mix11", "Mix12", "Mix13",
    "Mix14", "Mix15", "Mix16", "Mix17", "Mix18", "Mix19", "Mix20", "Mix22", "Mix23", "Mix24",
    "Mix25", "Mix26", "Mix27", "Mix28", "Mix29", "Mix30", "Mix31", "Mix32", "Mix33", "Mix34",
    "Mix35", "MN", "MNEN 16726:2015", "MNISO", "MNModel", "MolePercentMissing", "ModbusAddress", "ModbusMA",
    "ModbusMovingAverage", "ModbusMovingAverageCount", "N2", "NimboBoardSerial",
    "NoteCancelValidation", "NoteCancelZero", "NoteCloseValidation", "NoteSettingsValidation",
    "O2", "OK", "Output", "OutputDescription1", "OutputDescription10", "OutputDescription11",
    "OutputDescription2", "OutputDescription3", "OutputDescription4", "OutputDescription5",
    "OutputDescription6", "OutputDescription7", "OutputDescription9", "OutputParamStringComma",
    "OutputParamStringCommaValidation", "OutputValidation", "OutputValueStringComma",
    "OutputValueStringCommaValidation", "OutputZelRawString", "PCDateAndTime", "PlotDescription", "Pressure",
    "PressureValidation", "PROPERTIESINFORMATION", "QuillonNimboDate",
    "QuillonNimboHardwareModel", "QuillonNimboModbusAddress", "QuillonNimboSerialNumber",
    "QuillonNimboTime", "ReferenceConditions", "RelativeDensity", "REPORTEDVALUES",
    "RestoreDefaultValues", "SAFR", "SeparatorComma", "SeparatorSemiColon", "SetAvgGranularity",
    "SetExtH2Den", "SetExtH2HHV", "SetExtH2WIS", "SetNimboDateAndTime", "SetRTUAddress",
    "SetSystemSerial", "Settings", "SPAN_GROUP", "SPANCH4_GROUP", "SPANCHECKLIST", "SpanFailed",
    "SpanMolePercent", "SpannedCH4", "SpannedCO2", "SpanningCH4Sensor", "SpanningCO2Sensor",
    "SPANPROCEDUREINFORMATION", "STANDARDSINFORMATION", "StartLogging", "StartSpan",
    "StartSpanCH4", "StartValidation", "StartZero", "StartZeroCH4", "STATUS", "Status1Register", "TCPPort",
    "Status2Register", "StopLogging", "TCDSensorID", "Temperature", "TemperatureValidation",
    "Test4-20mAOutput", "TimeDateTitle", "Units", "Validation", "VALIDATIONCHECKLIST",
    "ValidationEndedEarly", "ValidationFinished", "ValidationMedium", "VALIDATIONPROCEDUREINFORMATION",
    "ValidationRunning", "ViscositySensorID", "WarnAlreadyBoosting", "WarnBufferAssign",
    "WarnBufferUpdate", "WarnCalibrationFlagKept", "WarnCSVOpen", "WarnCSVQueued", "WarnCSVRowsLeft", "WarnCSVRowsLost", "WarnFieldsLeftOut", "WarnHardwareModel", "WarnInputsNotUpdated", "WarnModbus",
    "WarnNoCompleteData", "WarnNoValuesYet", "WarnPlotMin", "WarnPlotNum", "WarnSettingsNotUpdated", "WarnStaleData", "WarnTimeNotSet",
    "WarnUpdateSettingsPage", "WarnValuesNotUpdated", "WIi", "WIs", "Z", "ZERO_GROUP", "ZEROCH4_GROUP", "ZEROCHECKLIST",
    "ZeroedCH4", "ZeroedCO2", "ZeroFailed", "ZeroingCH4Sensor", "ZeroingCO2Sensor", "ZeroMedium",
    "ZEROPROCEDUREINFORMATION"};
// clang-format on

// "$HW_NAME$" is "MIX00" until the first snapshot, then one of the hardware model keywords.
const QStringList hardwareNames = QStringList{"MIX00"} + Defines::hardwareModels;

// The texts the callers fill with printf-style values, and what each caller passes: the serial
// number and the password result can be text ("Not assigned" before the first poll), the
// remaining boost time is a real and the graph limits are shown as the user's decimal text, so
// all of them go in as %s; addresses, the authorization level and DAC counts are integers.
const std::map<QString, QStringList> formattedTexts = {
    {"InfoLogin", {"%s", "%d"}},
    {"ErrPass", {"%s"}},
    {"ErrLevelPass", {"%s"}},
    {"ErrUnexpected", {"%s"}},
    {"InfoModbus", {"%d"}},
    {"WarnModbus", {"%d", "%d"}},
    {"ErrModbus", {"%s"}},
    {"ErrModbusRange", {"%d"}},
    {"InfoAnalog", {"%d", "%d"}},
    {"InfoAnalogSingle", {"%d"}},
    {"InfoLogging", {"%s"}},
    {"InfoBoostingSeconds", {"%s"}},
    {"InfoPlotMinMax", {"%s", "%s"}},
    {"PlotDescription", {"%s", "%s", "%s"}},
    {"ErrPlotRangeTable", {"%s"}},
    {"ValidationFinished", {"%s"}},
    {"ValidationEndedEarly", {"%s"}},
    {"InfoValidationStarted", {"%s"}},
    {"InfoLoggingStopped", {"%d", "%s"}},
    {"ErrModbusAddressLink", {"%d"}},
    {"WarnCSVQueued", {"%s", "%d"}},
    {"WarnCSVRowsLeft", {"%s", "%d"}},
    {"WarnCSVRowsLost", {"%s", "%d"}},
    {"ErrMovingAverageCount", {"%s"}},
    {"ErrSystemSerialRange", {"%s"}},
    {"ErrAvgGranularityRange", {"%s"}},
    {"ErrAnalogBoundRange", {"%s", "%s"}},
    {"ErrApplyNotDone", {"%d"}},
    {"ErrWriteRefused", {"%d", "%s"}},
    {"InfoFieldNotRead", {"%s"}},
    {"WarnFieldsNotRead", {"%s"}},
    {"WarnFieldsLeftOut", {"%s"}},
    {"ErrCommandLost", {"%s"}},
    {"ErrExtH2NotNumber", {"%s"}},
    {"ErrStaleData", {"%d", "%d"}},
    {"WarnValuesNotUpdated", {"%s", "%d"}},
    {"WarnNoValuesYet", {"%d"}},
};

const QStringList languageNames = {"", "English", "German", "Chinese"};

QString expand(const QString& keyword, const QString& hardwareName)
{
    return QString(keyword).replace("$HW_NAME$", hardwareName);
}

// Keywords that the sources pass as literals to translate() or to the small wrappers around it.
std::map<QString, QString> keywordsInSources(const QString& root)
{
    static const QRegularExpression call("\\b(?:translate|tr|printKey)\\s*\\(");
    static const QRegularExpression literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::map<QString, QString> found;  // keyword -> first file that uses it
    for (const QString& folder : QStringList{"src", "sim", "cli"}) {
        QDirIterator files(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            for (auto calls = call.globalMatch(source); calls.hasNext();) {
                // The argument list up to its closing parenthesis, so that both branches of a
                // conditional and QStringLiteral(...) arguments are seen.
                const qsizetype begin = calls.next().capturedEnd();
                qsizetype end = begin;
                for (int depth = 1; end < source.size() && depth > 0; ++end) {
                    if (source[end] == '"') {
                        for (++end; end < source.size() && source[end] != '"'; ++end)
                            end += source[end] == '\\' ? 1 : 0;
                    } else if (source[end] == '(') {
                        ++depth;
                    } else if (source[end] == ')') {
                        --depth;
                    }
                }
                const QString arguments = source.mid(begin, end - begin);
                for (auto texts = literal.globalMatch(arguments); texts.hasNext();)
                    found.emplace(texts.next().captured(1), QDir(root).relativeFilePath(path));
            }
        }
    }
    return found;
}

}  // namespace

class TestLanguageTable : public QObject {
    Q_OBJECT
    std::unique_ptr<Language> table;  // the maker's edition: texts exactly as written
    std::map<QString, QStringList> rowOf;

private slots:
    void initTestCase()
    {
        table = std::make_unique<Language>(0, ImagePath::file("Languages.csv"));
        QVERIFY2(table->loaded(), qPrintable(table->filePathLanguages() + ": " + table->loadError()));
        for (const QStringList& row : table->rows)
            rowOf.emplace(row.value(0), row);
    }

    void everyLookedUpKeywordHasThreeTexts()
    {
        QCOMPARE(lookedUpKeywords.size(), 364);
        QStringList keywords = lookedUpKeywords;
        for (const QString& name : hardwareNames)
            keywords.append(expand("$HW_NAME$Mix21", name));
        QStringList problems;
        for (const QString& keyword : keywords) {
            const auto row = rowOf.find(keyword);
            if (row == rowOf.end()) {
                problems.append(keyword + " missing");
                continue;
            }
            for (int column = 1; column <= 3; ++column)
                if (row->second.value(column).trimmed().isEmpty())
                    problems.append(keyword + " has no " + languageNames[column] + " text");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    // A keyword added to the code later must come with its row, or the user sees "E!keyword".
    void keywordsUsedByTheProgramAreInTheTable()
    {
        std::map<QString, QString> used = keywordsInSources(NIMBO_SOURCE_DIR);
        QVERIFY2(used.count("InterfaceTitle"), "the source scan found no translate() call");
        // Key tables whose entries are shown translated (the raw values, the validation value
        // set and the reference conditions are shown as they stand).
        for (const QStringList* keys :
             {&Defines::outputValues, &Defines::outputParams, &Defines::analogOutputValues, &Defines::methane_number,
              &Defines::hardwareModels, &Defines::averageTypes2, &Defines::models})
            for (const QString& key : *keys)
                used.emplace(key, "Defines");
        QStringList missing;
        for (const auto& [keyword, where] : used)
            for (const QString& name : hardwareNames)
                if (!rowOf.count(expand(keyword, name)))
                    missing.append(expand(keyword, name) + " (" + where + ")");
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join("; ")));
    }

    // The callers fill placeholders in order, so every language must ask for the same values.
    // Texts nobody formats are shown as they stand: they may hold no '%' at all, not even "%%".
    void placeholdersMatchTheCallers()
    {
        static const QRegularExpression conversion("%(?:%|[-+ #0]*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|z)?[A-Za-z])");
        QStringList problems;
        for (const auto& [keyword, row] : rowOf) {
            const auto formatted = formattedTexts.find(keyword);
            const QStringList expected = formatted == formattedTexts.end() ? QStringList{} : formatted->second;
            for (int column = 1; column <= 3; ++column) {
                const QString text = row.value(column);
                QStringList found;
                for (qsizetype at = text.indexOf('%'); at >= 0; at = text.indexOf('%', at)) {
                    const auto match = conversion.match(text, at, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
                    if (!match.hasMatch()) {
                        problems.append(keyword + "/" + languageNames[column] + ": stray %");
                        break;
                    }
                    if (match.captured() != "%%" || formatted == formattedTexts.end())
                        found.append(match.captured());
                    at = match.capturedEnd();
                }
                if (found != expected)
                    problems.append(QString("%1/%2: %3 instead of %4")
                                        .arg(keyword, languageNames[column], found.join(' ').prepend('[') + ']',
                                             expected.join(' ').prepend('[') + ']'));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        for (const auto& [keyword, placeholders] : formattedTexts)
            QVERIFY2(rowOf.count(keyword), qPrintable(keyword));
    }

    // Texts that the log writes into a field: a separator inside one would shift every later
    // column of the row, in either separator mode.
    void loggedTextsHoldNoSeparator()
    {
        QStringList problems;
        for (const QStringList* keys : {&Defines::models, &Defines::hardwareModels, &Defines::averageTypes2,
                                        &Defines::methane_number, &Defines::analogOutputValues})
            for (const QString& key : *keys)
                for (const QString& name : hardwareNames) {
                    const auto row = rowOf.find(expand(key, name));
                    if (row == rowOf.end())
                        continue;
                    for (int column = 1; column <= 3; ++column)
                        if (row->second.value(column).contains(',') || row->second.value(column).contains(';'))
                            problems.append(row->first + "/" + languageNames[column]);
                }
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void keywordsAreUnique()
    {
        std::set<QString> seen;
        QStringList duplicates;
        for (const QString& keyword : table->all_key_words)
            if (!seen.insert(keyword).second)
                duplicates.append(keyword);
        QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join("; ")));
        QCOMPARE(int(table->rows.size()), 381);
    }

    // Texts name only the maker's device and organisation, in full, so that every edition's
    // lookup replaces them; a vendor name written into the table would show in the wrong edition.
    void editionNamesComeFromReplacement()
    {
        QStringList problems;
        for (const auto& [keyword, row] : rowOf)
            for (int column = 1; column <= 3; ++column) {
                const QString& text = row.value(column);
                for (const char* vendor : {"Korvax", "Dornwald", "Tavrix Nimbo"})
                    if (text.contains(vendor))
                        problems.append(keyword + " names " + vendor);
                if (text.count("Quillon") != text.count("Quillon™ Nimbo")
                    || text.count("Nimbo") != text.count("Quillon™ Nimbo")
                    || text.count("Varnholt") != text.count("Varnholt SA"))
                    problems.append(keyword + "/" + languageNames[column] + " has a partial maker name");
            }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));

        Language edition1(1, table->filePathLanguages());
        for (int language = 1; language <= 3; ++language) {
            edition1.current_language = language;
            for (const QString& text : edition1.translate(edition1.all_key_words))
                QVERIFY2(!text.contains("Quillon") && !text.contains("Varnholt"), qPrintable(text));
        }
        edition1.current_language = 2;
        QVERIFY(edition1.translate("ContactDWL").startsWith("Dornwald GmbH"));
    }

    void logHeadersHaveOneTitlePerColumn_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("columns");
        // Data line: PC date and time; the 16 values; the 11 logged parameters.
        QTest::newRow("time") << "LogTimeFormatComma" << 2;
        QTest::newRow("values") << "OutputValueStringComma" << 16;
        QTest::newRow("parameters") << "OutputParamStringComma" << 11;
        // Validation line: date and time, the 7 logged validation values, the same parameters.
        QTest::newRow("validation values") << "OutputValueStringCommaValidation" << 7;
        QTest::newRow("validation parameters") << "OutputParamStringCommaValidation" << 11;
        // Raw companion line: date and time, then the 17 raw values.
        QTest::newRow("raw values") << "OutputZelRawString" << 17;
    }
    void logHeadersHaveOneTitlePerColumn()
    {
        QFETCH(QString, keyword);
        QFETCH(int, columns);
        QVERIFY(rowOf.count(keyword));
        for (int column = 1; column <= 3; ++column) {
            const QString text = rowOf[keyword].value(column);
            // Semicolon mode turns every comma into the separator, so a title may hold neither.
            const QStringList titles = text.split(',');
            QVERIFY2(titles.size() == columns, qPrintable(languageNames[column] + ": " + text));
            QVERIFY2(!text.contains(';') && !text.contains('"') && !text.contains('\n'), qPrintable(text));
            for (const QString& title : titles)
                QVERIFY2(!title.trimmed().isEmpty(), qPrintable(languageNames[column] + ": " + text));
        }
    }

    // Drop-downs are read back and applied by their visible text, and the moving-average count
    // field follows whether the checked button's text contains the "on" text: texts that
    // collided would select or write the wrong setting.
    void textsComparedByTheProgramAreDistinct()
    {
        Language language(0, table->filePathLanguages());
        for (int column = 1; column <= 3; ++column) {
            language.current_language = column;
            for (const QString& name : hardwareNames) {
                language.setHardwareName(name);
                QStringList models = language.translate(Defines::models);
                models << language.translate("InfoH2NotAvailable") << language.translate("InfoCO2NotAvailable");
                QCOMPARE(QSet<QString>(models.begin(), models.end()).size(), models.size());
            }
            const QStringList outputs = language.translate(Defines::analogOutputValues);
            QCOMPARE(QSet<QString>(outputs.begin(), outputs.end()).size(), outputs.size());
            const QStringList values = language.translate(Defines::outputValues);
            QCOMPARE(QSet<QString>(values.begin(), values.end()).size(), values.size());
            QVERIFY(language.translate("Disabled") != language.translate("Enabled"));
            QVERIFY(!language.translate("InactiveNoMA").contains(language.translate("ActiveMA")));
            QVERIFY(language.translate("Default") != language.translate("Manual"));
            QVERIFY(language.translate("PCDateAndTime") != language.translate("ManualNIMBODateAndTime"));
            QVERIFY(language.translate("SeparatorComma") != language.translate("SeparatorSemiColon"));
        }
    }
};

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "test_language_table.moc"
