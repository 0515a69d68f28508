// nimbo-sim: the simulated sensor as a program, with the control channel on standard input.
#include "SerialBus.h"
#include "Simulator.h"
#include "SimulatorArguments.h"
#include "Version.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    // One sensor, or a fleet of them on consecutive ports or addresses of one line, each with its
    // own serial number and a gas composition a few minutes apart on the same slow drift.
    const auto& o = parsed.options;
    const int members = parsed.fleet ? parsed.fleet : 1;
    const bool sharedLine = parsed.fleet && o.rtuPty;
    std::vector<std::unique_ptr<Simulator>> simulators;
    std::vector<std::string> memberLines;
    for (int member = 0; member < members; ++member) {
        auto options = parsed.options;
        if (parsed.fleet) {
            options.tcpPort = o.tcpPort + member;
            options.serialNumber = o.serialNumber + uint32_t(member);
            options.gasLead = 97.0 * member;
        }
        if (sharedLine) {
            options.unit = o.unit + member;
            options.ptyLink.clear();  // the link names the shared line
        }
        simulators.push_back(std::make_unique<Simulator>(options));
        std::string error;
        if (!simulators.back()->start(&error)) {
            std::cerr << "nimbo-sim: " << error << '\n';
            return 1;
        }
        memberLines.push_back(simulators.back()->ptyPath());
    }
    nimbo::sim::SerialBus bus;
    if (sharedLine) {
        std::string error;
        if (!bus.start(memberLines, o.ptyLink, &error)) {
            std::cerr << "nimbo-sim: " << error << '\n';
            return 1;
        }
    }
    Simulator& simulator = *simulators.front();
    if (sharedLine)
        std::cout << "nimbo-sim: " << members << " sensors, Modbus RTU on " << bus.ptyPath();
    else if (o.rtuPty)
        std::cout << "nimbo-sim: Modbus RTU on " << simulator.ptyPath();
    else if (!o.rtuDevice.empty())
        std::cout << "nimbo-sim: Modbus RTU on " << o.rtuDevice;
    else if (parsed.fleet)
        std::cout << "nimbo-sim: " << members << " sensors, Modbus TCP on " << o.tcpHost << ':' << o.tcpPort << '-'
                  << o.tcpPort + members - 1;
    else
        std::cout << "nimbo-sim: Modbus TCP on " << o.tcpHost << ':' << simulator.tcpPort();
    if (parsed.fleet)
        std::cout << ", serial numbers " << o.serialNumber << '-' << o.serialNumber + uint32_t(members - 1);
    if (sharedLine)
        std::cout << ", units " << o.unit << '-' << o.unit + members - 1 << std::endl;
    else
        std::cout << ", unit " << o.unit << std::endl;

    // The reader may stay blocked on standard input at exit; it owns nothing that needs cleaning.
    // A fleet's members all take each command; the first one answers.
    std::thread([&simulators] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "quit" || line == "exit")
                break;
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::string reply;
            bool ok = true;
            for (size_t member = 0; member < simulators.size(); ++member) {
                std::string memberReply;
                const bool memberOk = simulators[member]->command(line, &memberReply);
                if (member == 0) {
                    ok = memberOk;
                    reply = memberReply;
                }
            }
            std::cout << (ok ? "" : "error: ") << reply << std::endl;
        }
        // End of input keeps serving (a simulator started in the background has none); "quit" ends.
        if (std::cin)
            kill(getpid(), SIGTERM);
    }).detach();

    int received = 0;
    sigwait(&stopSignals, &received);
    bus.stop();
    for (const auto& member : simulators)
        member->stop();
    return 0;
}
