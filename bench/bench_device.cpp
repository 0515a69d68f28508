// Device library figures: decoding one image, one full poll over TCP loopback against the same
// three raw reads, and one RTU poll at 19200 baud wire time.
#include "Client.h"
#include "Defines.h"
#include "DeviceTestSupport.h"
#include "MeasurementDecoder.h"
#include "RegisterImageBuilder.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <modbus.h>

namespace {

// The best repetition: on a shared machine the minimum is the figure least disturbed by others.
double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// The language table and the client are shared by all benchmarks, as in the tool.
Client& sharedClient()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        testsupport::writeLanguageTable(dir.path());
        ImagePath::setPath(dir.path());
        return Language::instance().loaded();
    }();
    (void)ready;
    static Client client;
    return client;
}

nimbo::sim::Simulator& tcpSimulator()
{
    static nimbo::sim::Simulator sim([] {
        nimbo::sim::SimulatorOptions options;
        options.tcpPort = 0;
        return options;
    }());
    static const bool started = sim.start();
    (void)started;
    return sim;
}

void BM_DecodeImage(benchmark::State& state)
{
    sharedClient();
    const RegisterImage image = plausibleImage();
    // As the client decodes: with the texts of the current language translated ahead.
    const Language& language = Language::instance();
    const DecoderTexts texts =
        DecoderTexts::translated([&language](const QString& keyword) { return language.translate(keyword); });
    DecodeContext context;
    context.hardwareModelNames = language.translate(Defines::hardwareModels);
    context.texts = &texts;
    // Kept from decode to decode, as the client keeps them from poll to poll.
    DecodeResult result;
    DecoderTextCache kept;
    for (auto _ : state) {
        MeasurementDecoder::decode(image, false, context, result, kept);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DecodeImage)->ComputeStatistics("min", fastest);

void BM_PollTcp(benchmark::State& state)
{
    Client& client = sharedClient();
    client.connect_tcp("127.0.0.1", QString::number(tcpSimulator().tcpPort()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.getData());
        benchmark::DoNotOptimize(client.provideData());
    }
    client.disconnect();
}
BENCHMARK(BM_PollTcp)->UseRealTime()->ComputeStatistics("min", fastest);

void BM_RawReadsTcp(benchmark::State& state)
{
    modbus_t* context = modbus_new_tcp("127.0.0.1", tcpSimulator().tcpPort());
    modbus_set_slave(context, 18);
    if (modbus_connect(context) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    uint16_t registers[100];
    for (auto _ : state)
        for (int block = 0; block < 3; ++block)
            benchmark::DoNotOptimize(modbus_read_input_registers(context, block * 100, 100, registers));
    modbus_close(context);
    modbus_free(context);
}
BENCHMARK(BM_RawReadsTcp)->UseRealTime()->ComputeStatistics("min", fastest);

// Wire floor: 3 requests of 8 bytes and 3 replies of 205 bytes, 10 bits each at 19200 baud,
// plus the 3.5-character gaps around every frame.
void BM_PollRtuPaced(benchmark::State& state)
{
    Client& client = sharedClient();
    nimbo::sim::SimulatorOptions options;
    options.rtuPty = true;
    options.paceRtu = true;
    nimbo::sim::Simulator sim(options);
    if (!sim.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    client.connect(18, QString::fromStdString(sim.ptyPath()));
    client.flush();
    for (auto _ : state)
        benchmark::DoNotOptimize(client.getData());
    state.counters["floor_ms"] = 3 * 213 * 10 / 19.2 + 6 * 3.5 * 10 / 19.2;
    client.disconnect();
}
BENCHMARK(BM_PollRtuPaced)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
