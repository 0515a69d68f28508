#include "dataProvider.h"

dataProvider::dataProvider(Client& client_, QObject* parent, PollingTiming timing)
    : MidSecondProvider(client_, parent, timing)
{
    qRegisterMetaType<MeasurementSnapshot>();
}

dataProvider::~dataProvider() { finish(); }

void dataProvider::provideData(const GuiDateTime& GUI_datetime)
{
    if (!client.connected())
        return;
    MeasurementSnapshot data = client.provideData(GUI_datetime);
    if (!data.DataDict.empty())
        emit data_provided(data);
}
