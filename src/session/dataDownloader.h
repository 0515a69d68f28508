#pragma once
#include "PollingThread.h"

// Reads the device once a second through the client. The poll itself, its bus lock and the stale
// count live in Client::getData; this thread keeps the rhythm and reports the two failures that end
// a login.
class dataDownloader : public PollingThread {
    Q_OBJECT
public:
    explicit dataDownloader(Client& client, QObject* parent = nullptr, PollingTiming timing = {});
    ~dataDownloader() override;

    // One cycle: nothing while the client is not connected.
    virtual void getData(const GuiDateTime& GUI_datetime);

    // More polls in a row than this without all 300 registers end the login.
    const int maxStalePolls;

signals:
    void USB_signal();         // the port or TCP peer is gone
    void stale_data_signal();  // no complete poll for more than maxStalePolls cycles

protected:
    void run() override;
    void cycle(const GuiDateTime& GUI_datetime) override { getData(GUI_datetime); }
};
