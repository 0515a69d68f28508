// The polling grid over a long run: 120 provider cycles against the
// simulator on loopback while the downloader polls it, with one deliberate 2.6 s stall of the
// downloader. Reports whether consecutive provider stamps are exactly one second apart and whether
// the downloader lost a cycle.
// Usage: bench_polling_grid [CYCLES]
#include "Client.h"
#include "Language.h"
#include "Simulator.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace {

constexpr int stalledCycle = 30;

class StallingDownloader : public dataDownloader {
public:
    using dataDownloader::dataDownloader;
    ~StallingDownloader() override { finish(); }
    void getData(const GuiDateTime& GUI_datetime) override
    {
        size_t index = 0;
        {
            std::lock_guard<std::mutex> guard(mutex);
            starts.push_back(steady_clock::now());
            index = starts.size() - 1;
        }
        dataDownloader::getData(GUI_datetime);
        if (index == stalledCycle)
            std::this_thread::sleep_for(milliseconds(2600));
    }
    std::mutex mutex;
    std::vector<steady_clock::time_point> starts;
};

class StampingProvider : public dataProvider {
public:
    using dataProvider::dataProvider;
    ~StampingProvider() override { finish(); }
    void provideData(const GuiDateTime& GUI_datetime) override
    {
        dataProvider::provideData(GUI_datetime);
        std::lock_guard<std::mutex> guard(mutex);
        stamps.push_back(GUI_datetime);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return stamps.size();
    }
    std::mutex mutex;
    std::vector<GuiDateTime> stamps;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t cycles = argc > 1 ? size_t(QString(argv[1]).toInt()) : 120;
    if (!Language::instance(1).loaded())
        return 1;
    nimbo::sim::SimulatorOptions options;
    options.tcpPort = 0;
    nimbo::sim::Simulator sim(options);
    if (!sim.start())
        return 1;
    Client client;
    client.connect_tcp("127.0.0.1", QString::number(sim.tcpPort()));
    if (!client.connected())
        return 1;

    StampingProvider provider(client);
    StallingDownloader downloader(client);
    int provided = 0;
    QObject::connect(&provider, &dataProvider::data_provided, &app, [&] { ++provided; });
    provider.start();
    downloader.start();
    while (provider.count() < cycles) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(milliseconds(20));
    }
    const auto end = steady_clock::now();
    provider.finish();
    downloader.finish();
    QCoreApplication::processEvents();

    int notOneSecond = 0;
    for (size_t i = 1; i < provider.stamps.size(); ++i) {
        const auto parse = [](const GuiDateTime& s) {
            return QDateTime::fromString(s.date + ' ' + s.time, "yyyy:MM:dd HH:mm:ss");
        };
        if (parse(provider.stamps[i - 1]).secsTo(parse(provider.stamps[i])) != 1)
            ++notOneSecond;
    }
    const auto& starts = downloader.starts;
    const double span = duration<double>(end - starts.front()).count();
    // Expected downloader cycles: one at the start, then one per elapsed second.
    const long expected = long(span) + 1;
    double worstLateness = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const double late = duration<double>(starts[k] - starts.front()).count() - double(k);
        if (k <= size_t(stalledCycle) || k > size_t(stalledCycle) + 3)
            worstLateness = std::max(worstLateness, late);
    }
    const double catchUpEnd = duration<double>(starts[size_t(stalledCycle) + 3] - starts.front()).count();
    std::printf("provider cycles: %zu, snapshots delivered: %d\n", provider.stamps.size(), provided);
    std::printf("consecutive provider stamps not one second apart: %d\n", notOneSecond);
    std::printf("downloader cycles: %zu over %.3f s (expected %ld), stale polls now %d\n", starts.size(), span,
                expected, client.stale_counter());
    std::printf("after the 2.6 s stall of cycle %d, cycle %d ran at %.3f s (grid %d s)\n", stalledCycle,
                stalledCycle + 3, catchUpEnd, stalledCycle + 3);
    std::printf("worst lateness of an on-grid downloader cycle: %.1f ms\n", worstLateness * 1000);
    client.disconnect();
    return notOneSecond == 0 && long(starts.size()) >= expected - 1 ? 0 : 1;
}
