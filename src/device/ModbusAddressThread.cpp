#include "ModbusAddressThread.h"

#include "Client.h"
#include "CustomPrint.h"
#include "Language.h"
#include "PlaceholderText.h"

#include <exception>
#include <mutex>

namespace {
constexpr int presenceRegister = 49;  // the device's own Modbus address
constexpr int lastAddress = 255;

QString text(const char* keyword, const QStringList& values = {})
{
    return PlaceholderText::fill(Language::instance().translate(QString::fromLatin1(keyword)), values);
}
}

ModbusAddressThread::ModbusAddressThread(Client& client_, QObject* parent)
    : QThread(parent), client(client_), user_address(client_.unit)
{
}

ModbusAddressThread::Probe ModbusAddressThread::probe(int address, QString& error)
{
    try {
        // One transaction per lock: the polling thread's reads go on between the probes.
        std::lock_guard<std::mutex> bus(client.lock);
        if (!client.connected)
            return Probe::ConnectionLost;
        const TransportResponse response = client.modbus().readHoldingRegisters(address, presenceRegister, 1);
        if (!response.isError())
            return Probe::Answered;
        error = QString::fromStdString(response.message);
        return Probe::NoAnswer;
    } catch (const std::exception& failure) {
        // Nothing may leave a thread's run(): a port pulled out ends the search, not the program.
        error = QString::fromLocal8Bit(failure.what());
        return Probe::ConnectionLost;
    }
}

int ModbusAddressThread::lost(const QString& error)
{
    connection_lost = true;
    custom_print(text("ErrModbus", {error}));
    return -1;
}

int ModbusAddressThread::search()
{
    QString error;
    // The user's address twice: a device busy with its own start-up may miss the first probe.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Probe outcome = probe(user_address, error);
        if (outcome == Probe::Answered) {
            custom_print(text("InfoModbus", {QString::number(user_address)}));
            return user_address;
        }
        if (outcome == Probe::ConnectionLost)
            return lost(error);
    }
    for (int address = 0; address <= lastAddress && !cancel; ++address) {
        const QString progress = text("WarnModbus", {QString::number(user_address), QString::number(address)});
        custom_print(progress);
        emit modbus_text_signal(progress);
        const Probe outcome = probe(address, error);
        if (outcome == Probe::Answered) {
            custom_print(text("InfoModbus", {QString::number(address)}));
            return address;
        }
        if (outcome == Probe::ConnectionLost)
            return lost(error);
        custom_print(text("ErrModbus", {error}));
    }
    return -1;
}

void ModbusAddressThread::run()
{
    // Reported also after a cancel; the panel ignores reports of searches it has given up.
    emit modbus_address_signal(search());
}
