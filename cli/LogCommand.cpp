#include "LogCommand.h"

#include "CliSupport.h"
#include "Client.h"
#include "ConnectionError.h"
#include "GuiDateTime.h"

#include <QFileInfo>
#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using cli::Clock;

// How long the rows still queued at the end are tried again before they count as lost.
constexpr auto drainTime = 5s;
constexpr auto drainRetry = 250ms;

// The tool's two threads: the downloader polls on a one-second grid and the provider ticks the
// log writer half a second later, so a slow or silent device never shifts the rows' PC times.
class Poller {
public:
    Poller(Client& client, Clock::time_point base, long long count) : client_(client)
    {
        thread_ = std::thread([this, base, count] { run(base, count); });
    }
    ~Poller() { stop(); }

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool lost() const { return lost_; }
    std::string lostReason() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lostReason_;
    }
    bool anyComplete() const { return anyComplete_; }

private:
    void run(Clock::time_point base, long long count)
    {
        // Interrupts go to the provider, whose write then finishes before it looks at the flag.
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        sigaddset(&interrupts, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
        for (long long poll = 0; count < 0 || poll < count; ++poll) {
            if (!cli::sleepUntil(base + std::chrono::seconds(poll), stop_))
                return;
            try {
                if (client_.getData() == 0)
                    anyComplete_ = true;
            } catch (const ConnectionError& error) {
                std::lock_guard<std::mutex> guard(lock_);
                lostReason_ = error.what();
                lost_ = true;
                return;
            }
        }
    }

    Client& client_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> anyComplete_{false};
    mutable std::mutex lock_;  // lostReason_
    std::string lostReason_;
};

// The steady-clock time of the next whole second of the PC clock.
Clock::time_point nextWholeSecond()
{
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const Clock::time_point now = Clock::now();
    return now + (1s - wall % 1s);
}

class FileReporter {
public:
    explicit FileReporter(const Client& client) : client_(client) { }
    // One line whenever the writer has moved on to another data file.
    void update()
    {
        const QString file = client_.log_file_written();
        if (file.isEmpty() || file == last_)
            return;
        last_ = file;
        std::cerr << "nimbo-cli: logging to " << file.toStdString() << std::endl;
    }

private:
    const Client& client_;
    QString last_;
};

}  // namespace

int runLog(Client& client, const LogOptions& options)
{
    client.set_log_file_name(options.file);
    client.set_log_format(!options.semicolon);
    client.set_log_granularity(options.period);
#ifdef NIMBO_SOAK_LOG_SIZE_LIMIT
    // The soak build rolls over within minutes, so a soak run sees several numbered files.
    client.set_log_size_limit(NIMBO_SOAK_LOG_SIZE_LIMIT);
#endif
    client.set_validation_running(options.connection.validation);
    // The tool logs only once its output page has confirmed the device; reading needs no login,
    // so the command line gives that permission itself.
    client.set_password_OK(true);
    client.set_is_logging(true);

    const QString where = cli::where(options.connection);
    const long long count = options.connection.count;
    FileReporter reporter(client);
    const std::atomic<bool> noStop{false};
    const Clock::time_point base = nextWholeSecond();
    Poller poller(client, base, count);
    for (long long tick = 0; count < 0 || tick < count; ++tick) {
        if (!cli::sleepUntil(base + std::chrono::seconds(tick) + 500ms, noStop) || poller.lost())
            break;
        // Rows the last tick cannot write are not "kept": what stays unwritten is reported as lost.
        if (count >= 0 && tick == count - 1)
            client.set_log_failure_reports(false);
        client.provideData(GuiDateTime::secondOf(base + std::chrono::seconds(tick) + 500ms));
        reporter.update();
    }
    poller.stop();

    // Rows that could not be written yet get a last chance; a period still running writes none.
    // The failures of these attempts are not reported as a retry to come: what is still left at
    // the end is reported as lost, with its count and file.
    const Clock::time_point drainEnd = Clock::now() + drainTime;
    bool written = client.write_log_queue(false);
    while (!written && Clock::now() < drainEnd) {
        std::this_thread::sleep_for(drainRetry);
        written = client.write_log_queue(false);
    }
    const std::vector<LogWriter::Left> lost = client.flushLogQueue(LogWriter::QueueEnd::Discard);
    reporter.update();
    client.disconnect();

    int exitCode = 0;
    if (poller.lost()) {
        std::cerr << "nimbo-cli: lost the connection to " << where.toStdString() << ": " << poller.lostReason() << '\n';
        exitCode = 1;
    } else if (!poller.anyComplete()) {
        std::cerr << "nimbo-cli: " << cli::noAnswer(options.connection).toStdString() << '\n';
        exitCode = 1;
    }
    if (!lost.empty())
        exitCode = 1;
    return exitCode;
}

QString logFolderProblem(const QString& file)
{
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (!folder.exists())
        return "the log folder " + folder.filePath() + " does not exist";
    if (!folder.isDir())
        return "the log folder " + folder.filePath() + " is not a folder";
    if (!folder.isWritable())
        return "the log folder " + folder.filePath() + " cannot be written to";
    return {};
}
