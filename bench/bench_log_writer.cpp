// Log writer figures: the cost of one tick's write in a crowded folder and in a long family of
// numbered files, a day of one-second rows as fast as the writer goes, and the memory the queue
// holds through a day during which the file cannot be written.
//
// Usage: bench_log_writer [tick|day|outage]. Without an argument each part runs in a process of
// its own, so that every peak resident size belongs to one part.
#include "Client.h"
#include "Language.h"
#include "LogWriter.h"
#include "TestSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A snapshot as the simulator's registers decode, so the rows have their real length.
MeasurementSnapshot realSnapshot()
{
    std::string error;
    auto sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
    if (!sim) {
        std::fprintf(stderr, "cannot start the simulator: %s\n", error.c_str());
        return {};
    }
    Client client;
    client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
    client.getData();
    MeasurementSnapshot snapshot = client.provideData();
    client.disconnect();
    return snapshot;
}

GuiDateTime at(int second)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
    return {"2024:03:15", QString::fromLatin1(time)};
}

// Resident sizes in KiB: now (from /proc) and the peak of the process.
long residentNow()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
long residentPeak()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

LogWriter quietWriter(int* printed)
{
    return LogWriter([printed](const QString&) { ++*printed; });
}

// The write of one tick at period 1: queue, family lookup, then open, append and close of the
// data file and of its companion.
void tickCost(const MeasurementSnapshot& snapshot, const char* label, const std::function<void(QDir&)>& populate)
{
    QTemporaryDir dir;
    QDir folder(dir.path());
    populate(folder);
    int printed = 0;
    LogWriter writer = quietWriter(&printed);
    const LogWriter::Settings settings{folder.filePath("Korvax.csv"), true, 1, false};
    constexpr int ticks = 2000;
    std::vector<double> micros;
    micros.reserve(ticks);
    for (int second = 0; second < ticks; ++second) {
        const Clock::time_point start = Clock::now();
        writer.tick(snapshot, at(second), settings);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const bool written = writer.queued() == 0 && printed == 0;
    micros.erase(micros.begin());  // the first tick creates the files
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (const double m : micros)
        sum += m;
    std::printf("tick %-40s mean %7.1f us  median %7.1f us  p99 %7.1f us  max %7.1f us  into %s%s\n", label,
                sum / double(micros.size()), micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back(),
                qPrintable(QFileInfo(writer.filename()).fileName()), written ? "" : "  (NOT WRITTEN)");
}

void touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x\r\n");
}

int tickPart(const MeasurementSnapshot& snapshot)
{
    std::printf("target: one tick's write at most 5 ms with 10 000 unrelated files in the folder\n");
    tickCost(snapshot, "empty folder", [](QDir&) {});
    tickCost(snapshot, "10 000 unrelated files", [](QDir& folder) {
        for (int i = 0; i < 10000; ++i)
            touch(folder.filePath(QString("measurement_%1.dat").arg(i, 5, 10, QChar('0'))));
    });
    tickCost(snapshot, "family of 200 numbered files", [](QDir& folder) {
        touch(folder.filePath("Korvax.csv"));
        for (int n = 1; n < 200; ++n) {
            touch(folder.filePath(QString("Korvax_%1.csv").arg(n)));
            touch(folder.filePath(QString("Korvax_%1.ZelRaw.csv").arg(n)));
        }
    });
    return 0;
}

constexpr int daySeconds = 86'400;

int dayPart(const MeasurementSnapshot& snapshot)
{
    QTemporaryDir dir;
    int printed = 0;
    LogWriter writer = quietWriter(&printed);
    const LogWriter::Settings settings{QDir(dir.path()).filePath("Korvax.csv"), true, 1, false};
    const long before = residentNow();
    const Clock::time_point start = Clock::now();
    for (int second = 0; second < daySeconds; ++second)
        writer.tick(snapshot, at(second), settings);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    qint64 bytes = 0;
    const QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files)
        bytes += file.size();
    std::printf("day: %d one-second rows in %.2f s = %.0f rows/s; %lld files, %.1f MB written; "
                "queued %zu, reports %d\n",
                daySeconds, seconds, daySeconds / seconds, static_cast<long long>(files.size()), double(bytes) / 1e6,
                writer.queued(), printed);
    std::printf("day: resident before %ld KiB, after %ld KiB, peak %ld KiB\n", before, residentNow(), residentPeak());
    return writer.queued() == 0 ? 0 : 1;
}

int outagePart(const MeasurementSnapshot& snapshot)
{
    std::printf("target: at most 100 MB held by the queue after a day of rows that cannot be written\n");
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("Korvax.csv");
    QDir().mkpath(path);  // a folder where the file should be: every open fails
    int printed = 0;
    LogWriter writer = quietWriter(&printed);
    const LogWriter::Settings settings{path, true, 1, false};
    const long before = residentNow();
    const Clock::time_point start = Clock::now();
    for (int second = 0; second < daySeconds; ++second)
        writer.tick(snapshot, at(second), settings);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long after = residentNow();
    std::printf("outage: %d ticks in %.2f s; queued %zu rows, queued_bytes %.1f MB (%.0f B/row); reports %d\n",
                daySeconds, seconds, writer.queued(), double(writer.queued_bytes()) / 1e6,
                double(writer.queued_bytes()) / double(std::max<size_t>(writer.queued(), 1)), printed);
    std::printf("outage: resident before %ld KiB, after %ld KiB, growth %.1f MB, peak %ld KiB\n", before, after,
                double(after - before) * 1024 / 1e6, residentPeak());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (part.isEmpty()) {
        int failed = 0;
        for (const char* each : {"tick", "day", "outage"})
            failed += QProcess::execute(QCoreApplication::applicationFilePath(), {QString::fromLatin1(each)}) != 0;
        return failed == 0 ? 0 : 1;
    }
    // The tool's own table, copied beside the program by the build: the rows carry real headers.
    if (!Language::instance(1).loaded()) {
        std::fprintf(stderr, "cannot read the language table\n");
        return 1;
    }
    const MeasurementSnapshot snapshot = realSnapshot();
    if (snapshot.DataDict.empty())
        return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (part == "tick")
        return tickPart(snapshot);
    if (part == "day")
        return dayPart(snapshot);
    if (part == "outage")
        return outagePart(snapshot);
    std::fprintf(stderr, "usage: bench_log_writer [tick|day|outage]\n");
    return 2;
}
