#pragma once
#include "MeasurementSnapshot.h"
#include "MidSecondProvider.h"

#include <QMetaType>

// Hands a new complete snapshot on once a second, or says that none came: the receivers keep the
// last values, marked as old.
class dataProvider : public MidSecondProvider {
    Q_OBJECT
public:
    explicit dataProvider(Client& client, QObject* parent = nullptr, PollingTiming timing = {});
    ~dataProvider() override;

    // One cycle: nothing while the client is not connected; data_provided for a snapshot that a
    // complete poll stored since the previous cycle, data_not_updated otherwise.
    virtual void provideData(const GuiDateTime& GUI_datetime);

signals:
    // The receiver gets its own copy (queued connection).
    void data_provided(const MeasurementSnapshot& data);
    // A cycle without a complete poll since the previous one.
    void data_not_updated();

protected:
    void provide(const GuiDateTime& GUI_datetime) override { provideData(GUI_datetime); }
};

Q_DECLARE_METATYPE(MeasurementSnapshot)
