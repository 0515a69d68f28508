#include "InputsProvider.h"

InputsProvider::InputsProvider(Client& client_, QObject* parent, PollingTiming timing)
    : PollingThread(client_, parent, timing.period)
{
    qRegisterMetaType<InputsReadBack>();
}

InputsProvider::~InputsProvider() { finish(); }

void InputsProvider::run()
{
    if (const auto base = align_to_mid_second())
        run_grid(*base);
}

void InputsProvider::provideInputs()
{
    if (!client.connected())
        return;
    emit data_provided(client.get_inputs_list());
}
