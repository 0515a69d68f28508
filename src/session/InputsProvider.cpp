#include "InputsProvider.h"

InputsProvider::InputsProvider(Client& client_, QObject* parent, PollingTiming timing)
    : MidSecondProvider(client_, parent, timing)
{
    qRegisterMetaType<InputsReadBack>();
}

InputsProvider::~InputsProvider() { finish(); }

void InputsProvider::provideInputs()
{
    if (!client.connected())
        return;
    emit data_provided(client.get_inputs_list());
}
