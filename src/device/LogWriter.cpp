#include "LogWriter.h"

#include "CustomPrint.h"
#include "Defines.h"
#include "Language.h"
#include "PlaceholderText.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray lineEnd = "\r\n";
// Excel reads the German and Chinese header texts right only with the mark.
const QByteArray byteOrderMark = "\xEF\xBB\xBF";
constexpr auto reportInterval = std::chrono::minutes(1);
constexpr int validationSkippedCalls = 5;

bool companionWanted(const SnapshotMap& ZelRawDict)
{
    const SnapshotValue* normTau = ZelRawDict.find(QStringLiteral("normTau"));
    if (ZelRawDict.empty() || !normTau)
        return false;
    if (const double* real = std::get_if<double>(normTau))
        return *real != 0.0;
    if (const long long* integer = std::get_if<long long>(normTau))
        return *integer != 0;
    return true;
}
}  // namespace

LogWriter::LogWriter(Print print, LogText::Translate translate)
    : print_(print ? std::move(print) : Print([](const QString& text) { custom_print(text); })),
      translate_(translate ? std::move(translate) : LogText::Translate([](const QString& keyword) {
          return Language::instance().translate(keyword);
      }))
{ }

QString LogWriter::translate(const char* keyword) const { return translate_(QString::fromLatin1(keyword)); }

size_t LogWriter::queued_bytes() const
{
    size_t bytes = 0;
    for (const Row& row : buffer_csv)
        bytes += sizeof(Row) + size_t(row.dataLine.capacity() + row.rawLine.capacity())
                 + size_t(row.log_file.capacity() + row.dataTarget.capacity()) * sizeof(QChar);
    return bytes;
}

void LogWriter::reset_averaging()
{
    granularity_DataDict.fill(0.0);
    nb_elements = 1;
    first_log = true;
}

void LogWriter::pause()
{
    reset_averaging();
    // Counted per recording, not per mode: a second validation run in one session must not write
    // its unsettled first rows because the first run left the count high.
    skip_validation_counter = 0;
}

void LogWriter::tick(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime, const Settings& settings)
{
    if (settings.validation_running) {
        log(snapshot.DataDict, snapshot, GUI_datetime, settings, false);
        reset_averaging();
    } else {
        granularity_log(snapshot, GUI_datetime, settings);
    }
    write_queue();
}

void LogWriter::granularity_log(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
                                const Settings& settings)
{
    if (first_log) {
        log({}, snapshot, GUI_datetime, settings, true);
        first_log = false;
    }
    const bool ends = LogText::periodEnds(settings.granularity, GUI_datetime.time);
    for (const auto& [name, value] : snapshot.DataDict) {
        const qsizetype position = Defines::outputValues.indexOf(name);
        const double* real = std::get_if<double>(&value);
        if (position < 0 || !real)
            continue;
        double& mean = granularity_DataDict[size_t(position)];
        mean += (*real - mean) / nb_elements;
    }
    nb_elements += 1;
    if (!ends)
        return;
    SnapshotMap means;
    means.reserve(16);
    for (qsizetype i = 0; i < Defines::outputValues.size(); ++i)
        means.insert(Defines::outputValues[i], granularity_DataDict[size_t(i)]);
    log(means, snapshot, GUI_datetime, settings, false);
    nb_elements = 1;
    granularity_DataDict.fill(0.0);
}

void LogWriter::log(const SnapshotMap& DataDict, const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
                    const Settings& settings, bool header_only)
{
    skip_validation_counter = settings.validation_running ? skip_validation_counter + 1 : 0;
    const bool dataLine =
        !header_only && (!settings.validation_running || skip_validation_counter > validationSkippedCalls);
    Row row;
    row.log_file = settings.log_file;
    row.comma_period = settings.comma_period;
    row.validation_running = settings.validation_running;
    row.companion = companionWanted(snapshot.ZelRawDict);
    const QChar separator = LogText::separator(settings.comma_period);
    const QString stamp = GUI_datetime.date + separator + GUI_datetime.time;
    if (dataLine) {
        QString line = stamp;
        for (const QString& part :
             {LogText::getValueFromDict(DataDict, settings.comma_period, settings.validation_running, true),
              LogText::getValueFromDict(snapshot.ParamDict, settings.comma_period, settings.validation_running, false)})
            if (!part.isEmpty())
                line += separator + part;
        // toUtf8 reserves three bytes a character; a row may wait in the queue through a long
        // outage, so it keeps only what it uses.
        row.dataLine = line.toUtf8();
        row.dataLine.squeeze();
        if (row.companion) {
            QString raw = stamp;
            const QString values = LogText::getZelRawFromDict(snapshot.ZelRawDict, settings.comma_period);
            if (!values.isEmpty())
                raw += separator + values;
            row.rawLine = raw.toUtf8();
            row.rawLine.squeeze();
        }
    }
    buffer_csv.push_back(std::move(row));
}

bool LogWriter::write_queue()
{
    while (!buffer_csv.empty()) {
        QString error;
        if (!writeRow(buffer_csv.front(), error)) {
            reportFailure(error);
            return false;
        }
        buffer_csv.pop_front();
    }
    if (!lastError_.isEmpty()) {
        print_(translate("InfoCSVRecovered"));
        lastError_.clear();
    }
    return true;
}

bool LogWriter::writeRow(Row& row, QString& error)
{
    if (row.dataTarget.isEmpty()) {
        const LogFamily::Target target = LogFamily::choose(row.log_file, sizeLimit_);
        QByteArray bytes;
        if (target.fresh)
            bytes += byteOrderMark + LogText::headerLine(row.comma_period, row.validation_running, translate_).toUtf8()
                     + lineEnd;
        if (!row.dataLine.isEmpty())
            bytes += row.dataLine + lineEnd;
        if (!bytes.isEmpty() && !append(target.path, bytes, error))
            return false;
        row.dataTarget = target.path;
        filename_ = target.path;
        if (!row.dataLine.isEmpty())
            ++rowsWritten_;
    }
    if (!row.companion)
        return true;
    const QString path = LogFamily::companion(row.dataTarget);
    const QFileInfo companion(path);
    QByteArray bytes;
    if (!companion.exists() || companion.size() == 0)
        bytes += byteOrderMark + LogText::rawHeaderLine(row.comma_period, translate_).toUtf8() + lineEnd;
    if (!row.rawLine.isEmpty())
        bytes += row.rawLine + lineEnd;
    return bytes.isEmpty() || append(path, bytes, error);
}

bool LogWriter::append(const QString& path, const QByteArray& bytes, QString& error)
{
    // Opened and closed within the write, so other programs can read the file between ticks.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = path + ": " + file.errorString();
        return false;
    }
    const qint64 before = file.size();
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        error = path + ": " + file.errorString();
        // No half row may stay behind for a retry to complete into a garbled one.
        file.resize(before);
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

void LogWriter::reportFailure(const QString& error)
{
    const Clock::time_point now = Clock::now();
    if (error != lastError_) {
        print_(translate("WarnCSVOpen") + u' ' + error);
    } else if (now - lastReport_ >= reportInterval) {
        print_(PlaceholderText::fill(translate("WarnCSVQueued"), {error, QString::number(buffer_csv.size())}));
    } else {
        return;
    }
    lastError_ = error;
    lastReport_ = now;
}
