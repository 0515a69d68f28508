#pragma once
#include "MeasurementSnapshot.h"
#include "MidSecondProvider.h"

#include <QMetaType>

// Hands the latest complete snapshot on once a second.
class dataProvider : public MidSecondProvider {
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
    void provide(const GuiDateTime& GUI_datetime) override { provideData(GUI_datetime); }
};

Q_DECLARE_METATYPE(MeasurementSnapshot)
