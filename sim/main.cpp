// nimbo-sim: the simulated sensor as a program, with the control channel on standard input.
#include "Simulator.h"
#include "SimulatorArguments.h"
#include "Version.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using nimbo::sim::Simulator;
using nimbo::sim::SimulatorArguments;

int main(int argc, char* argv[])
{
    const auto parsed = SimulatorArguments::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << SimulatorArguments::usage();
        return 0;
    }
    if (parsed.version) {
        std::cout << Version::text("nimbo-sim").toStdString() << '\n';
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "nimbo-sim: " << parsed.error << "\n\n" << SimulatorArguments::usage();
        return 2;
    }

    // Termination signals are taken by sigwait below, so every thread must leave them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Simulator simulator(parsed.options);
    std::string error;
    if (!simulator.start(&error)) {
        std::cerr << "nimbo-sim: " << error << '\n';
        return 1;
    }
    const auto& o = parsed.options;
    if (o.rtuPty)
        std::cout << "nimbo-sim: Modbus RTU on " << simulator.ptyPath();
    else if (!o.rtuDevice.empty())
        std::cout << "nimbo-sim: Modbus RTU on " << o.rtuDevice;
    else
        std::cout << "nimbo-sim: Modbus TCP on " << o.tcpHost << ':' << simulator.tcpPort();
    std::cout << ", unit " << o.unit << std::endl;

    // The reader may stay blocked on standard input at exit; it owns nothing that needs cleaning.
    std::thread([&simulator] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "quit" || line == "exit")
                break;
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::string reply;
            const bool ok = simulator.command(line, &reply);
            std::cout << (ok ? "" : "error: ") << reply << std::endl;
        }
        // End of input keeps serving (a simulator started in the background has none); "quit" ends.
        if (std::cin)
            kill(getpid(), SIGTERM);
    }).detach();

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
    return 0;
}
