// nimbo-cli: polls a sensor with the tool's own client and prints the snapshots as JSON lines.
#include "Client.h"
#include "ConnectionError.h"
#include "Language.h"
#include "PollOptions.h"
#include "SnapshotJson.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) { interrupted = true; }

// Sleeps until `deadline` in short steps, so an interrupt ends the wait promptly.
void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    while (!interrupted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The client prints its console texts on std::cout; stdout carries only JSON lines.
    std::cout.rdbuf(std::cerr.rdbuf());

    QString error;
    const auto options = PollOptions::parse(app.arguments().mid(1), &error);
    if (!options) {
        std::cerr << "nimbo-cli: " << error.toStdString() << '\n' << PollOptions::usage();
        return 2;
    }
    Language& language = Language::instance();
    if (!language.loaded()) {
        std::cerr << "nimbo-cli: cannot read the language table " << language.filePathLanguages().toStdString()
                  << ": " << language.loadError().toStdString() << '\n';
        return 1;
    }
    language.current_language = 1;

    Client& client = Client::instance();
    client.set_validation_running(options->validation);
    const QString where = options->useTcp() ? options->tcpHost + ":" + options->tcpPort : options->rtuDevice;
    if (options->useTcp()) {
        client.unit = options->unit;
        client.connect_tcp(options->tcpHost, options->tcpPort);
    } else {
        client.connect(options->unit, options->rtuDevice);
    }
    if (!client.connected) {
        std::cerr << "nimbo-cli: cannot connect to " << where.toStdString() << '\n';
        return 1;
    }
    if (!options->useTcp()) {
        client.flush();  // bytes left on the line from before
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    bool anyComplete = false;
    const auto start = std::chrono::steady_clock::now();
    for (long long poll = 0; options->count < 0 || poll < options->count; ++poll) {
        sleepUntil(start + std::chrono::seconds(poll));
        if (interrupted)
            break;
        int stale = 0;
        try {
            stale = client.getData();
        } catch (const ConnectionError& lost) {
            std::cerr << "\nnimbo-cli: lost the connection to " << where.toStdString() << ": " << lost.what() << '\n';
            return 1;
        }
        const MeasurementSnapshot snapshot = client.provideData();
        // A poll counts once its registers arrived and decoded into a snapshot.
        anyComplete = anyComplete || (stale == 0 && !snapshot.DataDict.empty());
        const std::string line = SnapshotJson::line(stale, snapshot) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    client.disconnect();
    if (!anyComplete) {
        std::cerr << "\nnimbo-cli: no complete answer from the device at " << where.toStdString() << '\n';
        return 1;
    }
    return 0;
}
