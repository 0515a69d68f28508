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

// The log writer of the provider thread: averages the samples over the chosen period, turns each
// row into text at once and appends the rows to the data file and its raw companion. A row that
// cannot be written stays queued, in order, and is tried again first at the next tick; a row is
// in a file completely or not at all. Belongs to one thread: no lock.
class LogWriter {
public:
    // The client's logging settings as read at a tick.
    struct Settings {
        QString log_file;
        bool comma_period = true;
        int granularity = 1;
        bool validation_running = false;
    };
    using Print = std::function<void(const QString& text)>;
    using Clock = std::chrono::steady_clock;

    explicit LogWriter(Print print = {}, LogText::Translate translate = {});

    // One tick with logging on: the sample joins the period (or, in validation mode, is a row of
    // its own), then the queue is written as far as the files allow.
    void tick(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime, const Settings& settings);
    // The averaging state back to a fresh period.
    void reset_averaging();
    // A tick with logging off or no usable data: the period starts afresh and a validation
    // recording that begins later skips its first rows again; the queue stays.
    void pause();
    // Writes what is queued; false when a row is still waiting.
    bool write_queue();

    size_t queued() const { return buffer_csv.size(); }
    // Bytes the queued rows hold, for the memory budget of a long outage.
    size_t queued_bytes() const;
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
        QByteArray dataLine;     // empty: only the header of a new file (and no raw line)
        QByteArray rawLine;      // empty: no raw line
        bool companion = false;  // the companion is kept for this row (normTau not 0.0)
        QString dataTarget;      // set once the data part is in its file; a retry writes the rest
    };

    void granularity_log(const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
                         const Settings& settings);
    void log(const SnapshotMap& DataDict, const MeasurementSnapshot& snapshot, const GuiDateTime& GUI_datetime,
             const Settings& settings, bool header_only);
    // Appends `bytes` in one write; on any failure the file is cut back to its old length.
    bool append(const QString& path, const QByteArray& bytes, QString& error);
    bool writeRow(Row& row, QString& error);
    void reportFailure(const QString& error);
    QString translate(const char* keyword) const;

    Print print_;
    LogText::Translate translate_;
    std::deque<Row> buffer_csv;
    std::array<double, 16> granularity_DataDict{};  // running means of the normal value set
    int nb_elements = 1;
    bool first_log = true;
    int skip_validation_counter = 0;
    QString filename_;
    std::atomic<quint64> rowsWritten_{0};
    qint64 sizeLimit_ = LogFamily::sizeLimit;
    // Failure reports: once, then once a minute while the same failure lasts.
    QString lastError_;
    Clock::time_point lastReport_{};
};
