#include "dataProvider.h"

#include <chrono>
#include <cmath>

dataProvider::dataProvider(Client& client_, QObject* parent, PollingTiming timing)
    : PollingThread(client_, parent, timing.period)
{
    qRegisterMetaType<MeasurementSnapshot>();
}

dataProvider::~dataProvider() { finish(); }

void dataProvider::run()
{
    using namespace std::chrono;
    // Align once; drift between the two clocks afterwards is not corrected.
    Clock::time_point base;
    double fraction = 0;
    do {
        if (!sleep_until(Clock::now() + milliseconds(50)))
            return;
        const auto wall = duration<double>(system_clock::now().time_since_epoch()).count();
        base = Clock::now();
        fraction = wall - std::floor(wall);
    } while (!mid_second(fraction));
    run_grid(base);
}

void dataProvider::provideData(const GuiDateTime& GUI_datetime)
{
    if (!client.connected)
        return;
    MeasurementSnapshot data = client.provideData(GUI_datetime);
    if (!data.DataDict.empty())
        emit data_provided(data);
}
