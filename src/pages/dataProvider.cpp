#include "dataProvider.h"

dataProvider::dataProvider(Client& client_, QObject* parent, PollingTiming timing)
    : PollingThread(client_, parent, timing.period)
{
    qRegisterMetaType<MeasurementSnapshot>();
}

dataProvider::~dataProvider() { finish(); }

void dataProvider::run()
{
    if (const auto base = align_to_mid_second())
        run_grid(*base);
}

void dataProvider::provideData(const GuiDateTime& GUI_datetime)
{
    if (!client.connected())
        return;
    MeasurementSnapshot data = client.provideData(GUI_datetime);
    if (!data.DataDict.empty())
        emit data_provided(data);
}
