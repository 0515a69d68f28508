#pragma once
// Starting the in-process sensor simulator for a test.
#include "Simulator.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <memory>
#include <string>

enum class SimulatorPort {
    Ephemeral,   // any free port the system picks
    PanelRange,  // a free port below 8000, the range the connection panel accepts
};

// A started simulator on loopback, or null with the reason in `error`.
inline std::unique_ptr<nimbo::sim::Simulator> startTestSimulator(nimbo::sim::SimulatorOptions options = {},
                                                                 SimulatorPort port = SimulatorPort::Ephemeral,
                                                                 std::string* error = nullptr)
{
    std::string reason;
    const bool ephemeral = port == SimulatorPort::Ephemeral || options.rtuPty;
    for (int attempt = 0; attempt < (ephemeral ? 1 : 50); ++attempt) {
        options.tcpPort = ephemeral ? 0 : 7000 + int((QCoreApplication::applicationPid() + 31 * attempt) % 1000);
        auto simulator = std::make_unique<nimbo::sim::Simulator>(options);
        if (simulator->start(&reason))
            return simulator;
    }
    if (error)
        *error = reason;
    return nullptr;
}

// The simulator's write log as (address, values) pairs, for comparing whole write sequences.
using WriteList = QList<QPair<int, QList<int>>>;
inline WriteList writeList(const nimbo::sim::Simulator& simulator)
{
    WriteList list;
    for (const auto& record : simulator.writeLog())
        list.append({record.address, QList<int>(record.values.begin(), record.values.end())});
    return list;
}
