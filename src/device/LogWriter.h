#pragma once
#include "GuiDateTime.h"
#include "LogFamily.h"
#include "LogText.h"
#include "MeasurementSnapshot.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

// The log writer of the provider thread: averages the samples over the chosen period, turns each
// row into text at once and appends the rows to the data file and its raw companion. Rows queue
// per file: a row that cannot be written stays queued, in order, and holds back only the later
// rows of its own file (a raw companion only its own raw lines), while every other file is
// written at its tick; a row is in a file completely or not at all. Not locked: its owner
// serialises the calls.
class LogWriter {
public:
    // The client's logging settings as read at a tick.
    struct Settings {
        QString log_file;
        bool comma_period = true;
        int granularity = 1;
        bool validation_running = false;
    };
    // Rows a file still owes: the file and how many data rows (a header line is not a row).
    struct Left {
        QString file;
        size_t rows = 0;
    };
    // What becomes of the rows a last attempt could not write.
    enum class QueueEnd {
        Keep,     // they wait for the next logging run (a logout)
        Discard,  // the program ends: they are lost
    };
    using Print = std::function<void(const QString& text)>;
    using Clock = std::chrono::steady_clock;

    explicit LogWriter(Print print = {}, LogText::Translate translate = {});

    // One tick with logging on: a fresh sample joins the period (or, in validation mode, is a row
    // of its own), then the queue is written as far as the files allow. A sample that is not fresh
    // (no complete poll since the previous tick) is not a measurement: it joins no mean and makes
    // no row, and a period that got no fresh sample writes none.
    void tick(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime, const Settings& settings,
              bool fresh = true);
    // The averaging state back to a fresh period.
    void reset_averaging();
    // A tick with logging off or no usable data: the period starts afresh and a validation
    // recording that begins later skips its first rows again; the queue stays.
    void pause();
    // Writes what is queued, each file as far as it allows; false when a row is still waiting.
    // `reportFailures` false: a last attempt, whose outcome the caller reports.
    bool write_queue(bool reportFailures = true);
    // One more attempt, then prints, per file, the rows that are still not written, and keeps or
    // forgets them; returns what was left.
    std::vector<Left> flush(QueueEnd end);
    // The data rows still queued, per file.
    std::vector<Left> left() const;

    // Queued entries of every file: rows, raw lines and header-only entries.
    size_t queued() const;
    // Bytes the queued rows hold, for the memory budget of a long outage.
    size_t queued_bytes() const;
    // False: a tick's failure is not reported as a retry to come (the caller's last tick, whose
    // rows it reports itself if they stay unwritten).
    void set_report_failures(bool report) { reportFailures_ = report; }
    // Size past which a new numbered file is started; only tests and the soak build lower it.
    void set_size_limit(qint64 bytes) { sizeLimit_ = bytes; }
    // Data file of the last write.
    QString filename() const { return filename_; }
    // Data rows that are in their file, counted since the writer was made. Any thread.
    quint64 rows_written() const { return rowsWritten_; }

private:
    // One row ready for the files; its text was made with the settings of its own tick.
    struct Row {
        QString log_file;
        bool comma_period = true;
        bool validation_running = false;
        bool runStart = false;   // first of a logging run: its data file is chosen afresh
        QByteArray dataLine;     // empty: only the header of a new file (and no raw line)
        QByteArray rawLine;      // empty: no raw line
        bool companion = false;  // the companion is kept for this row (normTau not 0.0)
    };
    // The rows of one chosen file, oldest first, and the file its run writes to: the one that
    // received the run's header, or the numbered file that took over from it when it was full.
    struct DataQueue {
        QString log_file;
        QString target;  // empty until the run's first row is written
        std::deque<Row> rows;
    };
    // The raw lines of one companion file, oldest first; an empty line stands for its header.
    struct RawQueue {
        QString path;
        bool comma_period = true;
        std::deque<QByteArray> lines;
    };
    struct Failure {
        QString error;
        Clock::time_point reported{};
    };

    void granularity_log(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime, const Settings& settings,
                         bool fresh);
    void log(const SnapshotMap& DataDict, const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
             const Settings& settings, bool header_only);
    // Appends `bytes` in one write; on any failure the file is cut back to its old length.
    bool append(const QString& path, const QByteArray& bytes, QString& error);
    bool writeRow(DataQueue& queue, Row& row, QString& error);
    bool writeRaw(const RawQueue& queue, const QByteArray& line, QString& error);
    // The data file a row goes to and whether it gets the header first.
    LogFamily::Target targetOf(const DataQueue& queue, const Row& row) const;
    DataQueue& dataQueue(const QString& log_file);
    RawQueue& rawQueue(const QString& path, bool comma_period);
    void reportFailure(const QString& file, const QString& error, size_t queuedRows);
    void reportRecovered(const QString& file);
    QString translate(const char* keyword) const;

    Print print_;
    LogText::Translate translate_;
    std::vector<DataQueue> dataQueues_;  // in the order their files were first logged to
    std::vector<RawQueue> rawQueues_;
    QString runFile_;                               // the chosen file of the logging run under way; empty between runs
    std::array<double, 16> granularity_DataDict{};  // running means of the normal value set
    int nb_elements = 1;
    bool first_log = true;
    int skip_validation_counter = 0;
    QString filename_;
    std::atomic<quint64> rowsWritten_{0};
    qint64 sizeLimit_ = LogFamily::sizeLimit;
    bool reportFailures_ = true;
    // Failure reports per queued file: once, then once a minute while the same failure lasts.
    std::map<QString, Failure> failures_;
};
