#include "MidSecondProvider.h"

MidSecondProvider::MidSecondProvider(Client& client_, QObject* parent, PollingTiming timing)
    : PollingThread(client_, parent, timing.period)
{ }

void MidSecondProvider::run()
{
    if (const auto base = align_to_mid_second())
        run_grid(*base);
}

void MidSecondProvider::cycle(const GuiDateTime& GUI_datetime)
{
    if (!client.connected())
        return;
    provide(GUI_datetime);
}
