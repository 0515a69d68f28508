#pragma once
#include "PollingThread.h"

// A once-a-second hand-over of what the downloader decoded, half a second out of phase with the
// wall-clock second so that consecutive time stamps never repeat or skip a second through jitter at
// the boundary. It never takes the bus lock: a slow poll does not delay display or log.
class MidSecondProvider : public PollingThread {
    Q_OBJECT
public:
    explicit MidSecondProvider(Client& client, QObject* parent = nullptr, PollingTiming timing = {});

protected:
    // One hand-over; called only while the client is connected.
    virtual void provide(const GuiDateTime& GUI_datetime) = 0;

    void run() override;
    void cycle(const GuiDateTime& GUI_datetime) override;
};
