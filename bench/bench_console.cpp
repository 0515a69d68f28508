// Console path costs: what a print costs the printing thread, and what showing it costs the GUI
// thread once the console already holds a long run's worth of paragraphs.
#include "CustomPrint.h"
#include "InMain.h"
#include "TextRedirecor.h"

#include <QApplication>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
QTextEdit* console = nullptr;
InMain* executor = nullptr;

// Printing thread side: format, stamp, hand over to the queue. Drained after each run.
void BM_RedirectedPrint(benchmark::State& state)
{
    std::unique_ptr<TextRedirecor> redirector;
    if (state.thread_index() == 0) {
        redirector = std::make_unique<TextRedirecor>(console, executor);
        redirector->install();
    }
    for (auto _ : state)
        custom_print("WarnStaleData: no complete snapshot for 3 s");
    if (state.thread_index() == 0) {
        redirector.reset();
        // Only the counting matters here, not the paragraphs.
        console->clear();
        executor->execute_funs();
        QCoreApplication::removePostedEvents(executor);  // the now empty drains they would trigger
        console->clear();
    }
}
BENCHMARK(BM_RedirectedPrint)->Iterations(100000)->Threads(1)->Threads(4)->UseRealTime();

// GUI thread side: one queued paragraph appended to a console that already holds `range(0)`.
void BM_AppendToLongConsole(benchmark::State& state)
{
    console->clear();
    TextRedirecor redirector(console, executor);
    for (int i = 0; i < state.range(0); ++i)
        redirector.write("12:00:00 : filler paragraph of a long run");
    executor->execute_funs();
    for (auto _ : state) {
        redirector.write("12:00:01 : InfoLogging");
        executor->execute_funs();
    }
    QCoreApplication::removePostedEvents(executor);
    console->clear();
}
BENCHMARK(BM_AppendToLongConsole)->Arg(0)->Arg(10000)->Arg(86400);
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextEdit edit;
    InMain inMain;
    console = &edit;
    executor = &inMain;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
