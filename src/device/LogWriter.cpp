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

size_t LogWriter::queued() const
{
    size_t entries = 0;
    for (const DataQueue& queue : dataQueues_)
        entries += queue.rows.size();
    for (const RawQueue& queue : rawQueues_)
        entries += queue.lines.size();
    return entries;
}

size_t LogWriter::queued_bytes() const
{
    size_t bytes = 0;
    for (const DataQueue& queue : dataQueues_)
        for (const Row& row : queue.rows)
            bytes += sizeof(Row) + size_t(row.dataLine.capacity() + row.rawLine.capacity())
                     + size_t(row.log_file.capacity()) * sizeof(QChar);
    for (const RawQueue& queue : rawQueues_)
        for (const QByteArray& line : queue.lines)
            bytes += sizeof(QByteArray) + size_t(line.capacity());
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
    // The next logging run chooses its file afresh.
    runFile_.clear();
}

void LogWriter::tick(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime, const Settings& settings,
                     bool fresh)
{
    if (settings.validation_running) {
        if (fresh) {
            log(snapshot.DataDict, snapshot, GUI_datetime, settings, false);
            reset_averaging();
        }
    } else {
        granularity_log(snapshot, GUI_datetime, settings, fresh);
    }
    write_queue(reportFailures_);
}

void LogWriter::granularity_log(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
                                const Settings& settings, bool fresh)
{
    if (first_log) {
        log({}, snapshot, GUI_datetime, settings, true);
        first_log = false;
    }
    if (fresh) {
        for (const auto& [name, value] : snapshot.DataDict) {
            const qsizetype position = Defines::outputValues.indexOf(name);
            const double* real = std::get_if<double>(&value);
            if (position < 0 || !real)
                continue;
            double& mean = granularity_DataDict[size_t(position)];
            mean += (*real - mean) / nb_elements;
        }
        nb_elements += 1;
    }
    if (!LogText::periodEnds(settings.granularity, GUI_datetime.time))
        return;
    // A period without a single fresh sample has no measurement to write.
    if (nb_elements > 1) {
        SnapshotMap means;
        means.reserve(16);
        for (qsizetype i = 0; i < Defines::outputValues.size(); ++i)
            means.insert(Defines::outputValues[i], granularity_DataDict[size_t(i)]);
        log(means, snapshot, GUI_datetime, settings, false);
    }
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
    row.runStart = settings.log_file != runFile_;
    runFile_ = settings.log_file;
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
    dataQueue(settings.log_file).rows.push_back(std::move(row));
}

LogWriter::DataQueue& LogWriter::dataQueue(const QString& log_file)
{
    for (DataQueue& queue : dataQueues_)
        if (queue.log_file == log_file)
            return queue;
    dataQueues_.push_back({log_file, {}, {}});
    return dataQueues_.back();
}

LogWriter::RawQueue& LogWriter::rawQueue(const QString& path, bool comma_period)
{
    for (RawQueue& queue : rawQueues_)
        if (queue.path == path)
            return queue;
    rawQueues_.push_back({path, comma_period, {}});
    return rawQueues_.back();
}

bool LogWriter::write_queue(bool reportFailures)
{
    bool all = true;
    // Writes a file's entries in order up to the first that fails, which waits with the rest.
    const auto drain = [&](auto& entries, const QString& file, auto write) {
        while (!entries.empty()) {
            QString error;
            if (!write(entries.front(), error)) {
                if (reportFailures)
                    reportFailure(file, error, entries.size());
                all = false;
                return;
            }
            entries.pop_front();
        }
        reportRecovered(file);
    };
    for (DataQueue& queue : dataQueues_)
        drain(queue.rows, queue.log_file, [&](Row& row, QString& error) { return writeRow(queue, row, error); });
    // After the data rows, so that each row's raw line is written at the same tick.
    for (RawQueue& queue : rawQueues_)
        drain(queue.lines, queue.path,
              [&](const QByteArray& line, QString& error) { return writeRaw(queue, line, error); });
    // The run under way keeps its file; an ended run's queue goes once it is written.
    std::erase_if(dataQueues_,
                  [this](const DataQueue& queue) { return queue.rows.empty() && queue.log_file != runFile_; });
    std::erase_if(rawQueues_, [](const RawQueue& queue) { return queue.lines.empty(); });
    return all;
}

std::vector<LogWriter::Left> LogWriter::left() const
{
    std::vector<Left> result;
    for (const DataQueue& queue : dataQueues_) {
        if (queue.rows.empty())
            continue;
        const bool chosenAfresh = queue.target.isEmpty() || queue.rows.front().runStart;
        Left left{chosenAfresh ? queue.log_file : queue.target, 0};
        for (const Row& row : queue.rows)
            left.rows += row.dataLine.isEmpty() ? 0 : 1;
        if (left.rows > 0)
            result.push_back(left);
    }
    for (const RawQueue& queue : rawQueues_) {
        Left left{queue.path, 0};
        for (const QByteArray& line : queue.lines)
            left.rows += line.isEmpty() ? 0 : 1;
        if (left.rows > 0)
            result.push_back(left);
    }
    return result;
}

std::vector<LogWriter::Left> LogWriter::flush(QueueEnd end)
{
    // A failure here is reported as what it means for the rows, not as a retry to come.
    write_queue(false);
    const std::vector<Left> result = left();
    const QString text = translate(end == QueueEnd::Keep ? "WarnCSVRowsLeft" : "WarnCSVRowsLost");
    for (const Left& file : result)
        print_(PlaceholderText::fill(text, {file.file, QString::number(file.rows)}));
    if (end == QueueEnd::Discard) {
        dataQueues_.clear();
        rawQueues_.clear();
        failures_.clear();
        runFile_.clear();
    }
    return result;
}

LogFamily::Target LogWriter::targetOf(const DataQueue& queue, const Row& row) const
{
    if (row.runStart || queue.target.isEmpty())
        return LogFamily::choose(row.log_file, sizeLimit_);
    // The run stays with its file until that is full; a file deleted meanwhile starts again
    // with a header.
    LogFamily::Target target;
    target.path = queue.target;
    const QFileInfo current(queue.target);
    target.size = current.exists() ? current.size() : 0;
    if (target.size > sizeLimit_) {
        target.path = LogFamily::rollOver(row.log_file);
        const QFileInfo next(target.path);
        target.size = next.exists() ? next.size() : 0;
    }
    target.fresh = target.size == 0;
    return target;
}

bool LogWriter::writeRow(DataQueue& queue, Row& row, QString& error)
{
    const LogFamily::Target target = targetOf(queue, row);
    QByteArray bytes;
    if (target.fresh)
        bytes += byteOrderMark + LogText::headerLine(row.comma_period, row.validation_running, translate_).toUtf8()
                 + lineEnd;
    if (!row.dataLine.isEmpty())
        bytes += row.dataLine + lineEnd;
    if (!bytes.isEmpty() && !append(target.path, bytes, error))
        return false;
    queue.target = target.path;
    filename_ = target.path;
    if (!row.dataLine.isEmpty())
        ++rowsWritten_;
    row.runStart = false;
    // The raw line waits in its own file's queue: a companion that cannot be written (open in
    // a spreadsheet) holds back neither this file's rows nor this row a second time.
    if (row.companion)
        rawQueue(LogFamily::companion(target.path), row.comma_period).lines.push_back(std::move(row.rawLine));
    return true;
}

bool LogWriter::writeRaw(const RawQueue& queue, const QByteArray& line, QString& error)
{
    const QFileInfo companion(queue.path);
    QByteArray bytes;
    if (!companion.exists() || companion.size() == 0)
        bytes += byteOrderMark + LogText::rawHeaderLine(queue.comma_period, translate_).toUtf8() + lineEnd;
    if (!line.isEmpty())
        bytes += line + lineEnd;
    return bytes.isEmpty() || append(queue.path, bytes, error);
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

void LogWriter::reportFailure(const QString& file, const QString& error, size_t queuedRows)
{
    const Clock::time_point now = Clock::now();
    Failure& failure = failures_[file];
    if (error != failure.error) {
        print_(translate("WarnCSVOpen") + u' ' + error);
    } else if (now - failure.reported >= reportInterval) {
        print_(PlaceholderText::fill(translate("WarnCSVQueued"), {error, QString::number(queuedRows)}));
    } else {
        return;
    }
    failure = {error, now};
}

void LogWriter::reportRecovered(const QString& file)
{
    if (failures_.erase(file) > 0)
        print_(translate("InfoCSVRecovered"));
}
