#include "ModbusAddressThread.h"

#include "Client.h"
#include "CustomPrint.h"
#include "Language.h"
#include "PlaceholderText.h"

namespace {
constexpr int lastAddress = 255;

QString text(const char* keyword, const QStringList& values = {})
{
    return PlaceholderText::fill(Language::instance().translate(QString::fromLatin1(keyword)), values);
}
}  // namespace

ModbusAddressThread::ModbusAddressThread(Client& client_, QObject* parent)
    : QObject(parent), client(client_), user_address(client_.unit()), tcp(client_.tcp_link())
{ }

ModbusAddressThread::~ModbusAddressThread()
{
    stop();
    if (thread_.joinable())
        thread_.join();
}

void ModbusAddressThread::start()
{
    if (thread_.joinable())
        return;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

int ModbusAddressThread::lost(const QString& error)
{
    connection_lost = true;
    custom_print(text("ErrModbus", {error}));
    return -1;
}

QString ModbusAddressThread::progressText() const
{
    std::lock_guard<std::mutex> guard(progressMutex);
    return QString(progress.constData(), progress.size());
}

int ModbusAddressThread::search()
{
    using Outcome = Client::ProbeOutcome;
    // The user's address twice: a device busy with its own start-up may miss the first probe.
    for (int attempt = 0; attempt < 2 && !cancel; ++attempt) {
        const Client::Probe probe = client.probe_address(user_address);
        if (probe.outcome == Outcome::Answered) {
            custom_print(text("InfoModbus", {QString::number(user_address)}));
            return user_address;
        }
        if (probe.outcome == Outcome::ConnectionLost)
            return lost(probe.error);
    }
    for (int address = 0; address <= lastAddress && !cancel; ++address) {
        // The library cannot send to an address the link does not carry; asking would fail at once.
        if (!Client::unit_usable(address, tcp))
            continue;
        const QString message = text("WarnModbus", {QString::number(user_address), QString::number(address)});
        custom_print(message);
        {
            std::lock_guard<std::mutex> guard(progressMutex);
            progress = message;
        }
        emit modbus_text_signal(message);
        const Client::Probe probe = client.probe_address(address);
        if (probe.outcome == Outcome::Answered) {
            custom_print(text("InfoModbus", {QString::number(address)}));
            return address;
        }
        if (probe.outcome == Outcome::ConnectionLost)
            return lost(probe.error);
        custom_print(text("ErrModbus", {probe.error}));
    }
    return -1;
}

void ModbusAddressThread::run()
{
    // Reported also after a cancel; the login session ignores reports of searches it gave up.
    emit modbus_address_signal(search());
    running_ = false;
    emit finished();
}
