// How soon the output page shows a value after the link opens, and how long ending its live session
// takes, at the tool's own one-second rhythm against the simulator on loopback. Targets: the first value
// within 2.2 s, the page gone within 1.5 s. Tests do not assert these: a loaded machine would make
// them fail for nothing.
// Usage: bench_output_responsiveness [RUNS]
#include "Client.h"
#include "Language.h"
#include "LiveSession.h"
#include "OutputNumerical.h"
#include "Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!Language::instance(1).loaded()) {
        std::fprintf(stderr, "no language table\n");
        return 1;
    }
    nimbo::sim::SimulatorOptions options;
    options.tcpPort = 0;
    nimbo::sim::Simulator simulator(options);
    std::string error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    Client client;
    std::vector<double> firstValue, close;
    for (int run = 0; run < runs; ++run) {
        auto session = std::make_unique<LiveSession>(client);
        auto page = std::make_unique<OutputNumerical>(client, *session);
        session->start();
        QLabel* hs = page->findChild<QLabel*>("value_Hs");
        client.end_session();
        QElapsedTimer timer;
        timer.start();
        client.connect_tcp("127.0.0.1", QString::number(simulator.tcpPort()));
        const QString before = hs->text();
        while (hs->text() == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        firstValue.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        session.reset();
        page.reset();
        close.push_back(timer.nsecsElapsed() / 1e6);
    }
    client.end_session();
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const auto worst = [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    };
    std::printf("first value after connect: median %.0f ms, worst %.0f ms (target <= 2200 ms)\n", median(firstValue),
                worst(firstValue));
    std::printf("session ended (threads joined): median %.1f ms, worst %.1f ms (target <= 1500 ms)\n", median(close),
                worst(close));
    return 0;
}
