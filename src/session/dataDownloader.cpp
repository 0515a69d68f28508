#include "dataDownloader.h"

#include "ConnectionError.h"
#include "CustomPrint.h"

#include <exception>

dataDownloader::dataDownloader(Client& client_, QObject* parent, PollingTiming timing)
    : PollingThread(client_, parent, timing.period), maxStalePolls(timing.maxStalePolls)
{ }

dataDownloader::~dataDownloader() { finish(); }

void dataDownloader::run()
{
    const Clock::time_point base = next_period_start();
    if (sleep_until(base))
        run_grid(base);
}

void dataDownloader::getData(const GuiDateTime& GUI_datetime)
{
    if (!client.connected())
        return;
    try {
        if (client.getData(GUI_datetime) > maxStalePolls)
            emit stale_data_signal();
    } catch (const ConnectionError& error) {
        // The client has released the bus lock by now, so the logout this leads to cannot block.
        custom_print(QString::fromUtf8(error.what()));
        emit USB_signal();
    } catch (const std::exception& error) {
        custom_print("Could not get data. " + QString::fromUtf8(error.what()));
    }
}
