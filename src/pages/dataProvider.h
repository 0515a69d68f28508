#pragma once
#include "MeasurementSnapshot.h"
#include "PollingThread.h"

#include <QMetaType>

// Hands the latest complete snapshot to the pages once a second, half a second out of phase with
// the wall-clock second so that consecutive time stamps never repeat or skip a second through
// jitter at the boundary. It never takes the bus lock: a slow poll does not delay display or log.
class dataProvider : public PollingThread {
    Q_OBJECT
public:
    explicit dataProvider(Client& client, QObject* parent = nullptr, PollingTiming timing = {});
    ~dataProvider() override;

    // One cycle: nothing while the client is not connected, no signal before the first complete
    // poll.
    virtual void provideData(const GuiDateTime& GUI_datetime);

signals:
    // The receiver gets its own copy (queued connection).
    void data_provided(const MeasurementSnapshot& data);

protected:
    void run() override;
    void cycle(const GuiDateTime& GUI_datetime) override { provideData(GUI_datetime); }
};

Q_DECLARE_METATYPE(MeasurementSnapshot)
