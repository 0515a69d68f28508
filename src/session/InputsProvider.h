#pragma once
#include "MidSecondProvider.h"

#include <QMetaType>
#include <array>
#include <optional>

// What the device holds as the three external H2 inputs (Wobbe index, calorific value, density),
// read back by the polls; no value before the first complete one.
using InputsReadBack = std::optional<std::array<double, 3>>;

// The input page's once-a-second hand-over of the read-back, on the measurement provider's
// mid-second grid.
class InputsProvider : public MidSecondProvider {
    Q_OBJECT
public:
    explicit InputsProvider(Client& client, QObject* parent = nullptr, PollingTiming timing = {});
    ~InputsProvider() override;

    // One cycle: nothing while the client is not connected; otherwise the read-back, present or
    // not, so the page can say that it is still missing.
    void provideInputs();

signals:
    void data_provided(const InputsReadBack& inputs);

protected:
    void provide(const GuiDateTime&) override { provideInputs(); }
};

Q_DECLARE_METATYPE(InputsReadBack)
