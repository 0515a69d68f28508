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
    bool fresh = false;
    MeasurementSnapshot data = client.provideData(GUI_datetime, &fresh);
    if (fresh)  // a stored snapshot always has its values
        emit data_provided(data);
    else
        emit data_not_updated();
}
