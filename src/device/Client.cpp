#include "Client.h"

#include "ConnectionError.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "Language.h"
#include "MeasurementDecoder.h"
#include "ModbusAddress.h"
#include "RegisterMap.h"

#include <exception>

namespace {

QString tr(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }

void printKey(const char* keyword) { custom_print(tr(keyword)); }

}  // namespace

Client::Client() = default;

// ---------------------------------------------------------------------------------------------
// Connection

void Client::connect(int unitAddress, const QString& port, int baudrate)
{
    stale_counter_ = 0;
    unit_ = unitAddress;
    {
        std::lock_guard<std::mutex> guard(connection_lock);
        port_ = port;
    }
    baudrate_ = baudrate;
    const auto timeout = response_timeout_override_.value_or(std::chrono::milliseconds(350));
    {
        // The downloader may be inside a transaction on the old master: replace it under the bus lock.
        std::lock_guard<std::mutex> bus(lock);
        tcp_link_ = false;
        set_connected(transport_.openRtu(port.toStdString(), baudrate, timeout));
        decoderTexts_.forgetDevice();  // another device may answer
    }
    forget_device();
}

void Client::connect(const QString& unitText, const QString& port, int baudrate)
{
    bool ok = false;
    const int value = unitText.trimmed().toInt(&ok);
    if (!ok) {
        set_connected(false);
        return;
    }
    connect(value, port, baudrate);
}

void Client::connect_tcp(const QString& address, const QString& port, int /*baudrate*/)
{
    // A count left over from an earlier connection would log the next login out at its first
    // incomplete poll.
    stale_counter_ = 0;
    {
        std::lock_guard<std::mutex> bus(lock);
        tcp_link_ = true;
        set_connected(transport_.openTcp(address.toStdString(), port.toStdString(), response_timeout_override_));
        decoderTexts_.forgetDevice();  // another device may answer
    }
    forget_device();
}

void Client::disconnect()
{
    if (!connected_)
        return;
    // No new poll first: polls that overrun their period follow each other back to back, and each
    // would take the bus again before this thread got it, for seconds with a silent device.
    set_connected(false);
    std::lock_guard<std::mutex> bus(lock);
    transport_.close();
}

void Client::set_connected(bool value)
{
    {
        std::lock_guard<std::mutex> guard(connection_wait_lock);
        connected_ = value;
    }
    connection_changed.notify_all();
}

bool Client::wait_until_connected(std::stop_token stop)
{
    std::unique_lock<std::mutex> guard(connection_wait_lock);
    ++connection_waiters_;
    const bool connectedNow = connection_changed.wait(guard, stop, [this] { return connected_.load(); });
    --connection_waiters_;
    return connectedNow;
}

void Client::forget_device()
{
    // Another device may answer on the new connection: its settings are read afresh and only a
    // password result decoded from it may count.
    settings_refreshed_ = false;
    {
        std::lock_guard<std::mutex> guard(settings_lock);
        settings_list.reset();
    }
    set_Nimbo_password_result(std::nullopt);
    set_Nimbo_serial_number(QStringLiteral("Not assigned"));
}

void Client::end_session()
{
    disconnect();
    forget_device();
    set_is_logging(false);
    set_validation_running(false);
    login_attempt_running_ = false;
    polling_paused_ = false;
}

bool Client::unit_usable(int unitAddress, bool tcp) { return ModbusAddress::isReachable(unitAddress, tcp); }

void Client::flush()
{
    std::lock_guard<std::mutex> bus(lock);
    transport_.flush();
}

void Client::set_response_timeout(std::optional<std::chrono::milliseconds> timeout)
{
    response_timeout_override_ = timeout;
}

// ---------------------------------------------------------------------------------------------
// Login

Client::Probe Client::probe_address(int address)
{
    Probe probe;
    try {
        // One transaction per hold of the bus.
        std::lock_guard<std::mutex> bus(lock);
        if (!connected_) {
            probe.outcome = ProbeOutcome::ConnectionLost;
            return probe;
        }
        const TransportResponse response = transport_.readHoldingRegisters(address, RegisterMap::modbusAddress, 1);
        if (!response.isError()) {
            probe.outcome = ProbeOutcome::Answered;
            return probe;
        }
        probe.error = QString::fromStdString(response.message);
    } catch (const ConnectionError& lost) {
        probe.outcome = ProbeOutcome::ConnectionLost;
        probe.error = QString::fromUtf8(lost.what());
    } catch (const std::exception& failure) {
        probe.error = QString::fromUtf8(failure.what());
    }
    return probe;
}

Client::PasswordWrite Client::write_login_passwords(const PasswordRegisters& level, const PasswordRegisters& interface)
{
    PasswordWrite result;
    const auto write = [this](int address, const PasswordRegisters& registers) {
        try {
            return !transport_.writeRegisters(unit_, address, registers).isError();
        } catch (const std::exception&) {
            return false;
        }
    };
    std::lock_guard<std::mutex> bus(lock);
    if (connected_) {
        result.levelFailed = !write(RegisterMap::levelPassword, level);
        result.interfaceFailed = !write(RegisterMap::interfacePassword, interface);
    } else {
        result = {true, true};
    }
    // Still holding the bus: no poll can store a result of an earlier login after this.
    set_Nimbo_password_result(std::nullopt);
    return result;
}

bool Client::clear_login_passwords()
{
    static constexpr std::array<uint16_t, RegisterMap::loginPasswordCount> zeros{};
    std::lock_guard<std::mutex> bus(lock);
    if (!connected_)
        return false;
    try {
        return !transport_.writeRegisters(unit_, RegisterMap::interfacePassword, zeros).isError();
    } catch (const std::exception&) {
        return false;
    }
}

void Client::set_login_attempt_running(bool running) { login_attempt_running_ = running; }

void Client::set_polling_paused(bool paused) { polling_paused_ = paused; }

QString Client::get_port() const
{
    std::lock_guard<std::mutex> guard(connection_lock);
    return port_;
}

// ---------------------------------------------------------------------------------------------
// Login state

void Client::set_Nimbo_password(const PasswordRegisters& registers)
{
    std::lock_guard<std::mutex> guard(password_lock);
    Nimbo_password = registers;
}

Client::PasswordRegisters Client::get_Nimbo_password() const
{
    std::lock_guard<std::mutex> guard(password_lock);
    return Nimbo_password;
}

void Client::set_GUI_password(const PasswordRegisters& registers)
{
    std::lock_guard<std::mutex> guard(password_lock);
    GUI_password = registers;
}

Client::PasswordRegisters Client::get_GUI_password() const
{
    std::lock_guard<std::mutex> guard(password_lock);
    return GUI_password;
}

void Client::set_raw_passwords(const QString& gui, const QString& level0)
{
    std::lock_guard<std::mutex> guard(password_lock);
    raw_passwords_ = {gui, level0};
}

RawPasswords Client::get_raw_passwords() const
{
    std::lock_guard<std::mutex> guard(password_lock);
    return raw_passwords_;
}

// ---------------------------------------------------------------------------------------------
// Polling

int Client::getData(const GuiDateTime& /*GUI_datetime*/)
{
    // At an address still being searched a poll finds nothing, and its time-outs would hold the
    // bus against the probes.
    if (!connected_ || polling_paused_)
        return stale_counter_;
    std::lock_guard<std::mutex> bus(lock);
    // A logout may have closed the connection while this poll waited for the bus.
    if (!connected_)
        return stale_counter_;
    const auto pollStart = std::chrono::steady_clock::now();
    try {
        RegisterImage image{};
        std::string failure;  // the first failed block's reason
        for (size_t block = 0; block < 3; ++block) {
            // Every block is asked for even after a failed one; ConnectionError leaves from here.
            const std::span<uint16_t> destination(image.data() + block * 100, 100);
            const TransportResponse response = transport_.readInputRegisters(unit_, int(block * 100), destination);
            if (response.isError() && failure.empty())
                failure = response.message.empty() ? std::string("no answer") : response.message;
        }
        {
            std::lock_guard<std::mutex> guard(poll_error_lock);
            last_poll_error_ = QString::fromStdString(failure);
        }
        if (!failure.empty()) {
            // A device found during the attempt has not had a whole second to answer yet.
            if (!login_attempt_running_ && stale_counter_++ == 0)
                stale_since_ = pollStart;
            // "The last complete values are kept" only when there are such values.
            bool anyComplete = false;
            {
                std::lock_guard<std::mutex> guard(buffer_lock);
                anyComplete = !buffer_data.DataDict.empty();
            }
            printKey(anyComplete ? "WarnStaleData" : "WarnNoCompleteData");
            return stale_counter_;
        }
        stale_counter_ = 0;

        const Language& language = Language::instance();
        DecodeContext context;
        context.settingsRefreshed = settings_refreshed_;
        // The texts are translated when the language changes rather than on every poll, those of
        // unchanged registers are kept from the last poll, and the result's maps are refilled in place.
        DecodeResult& result = decodeResult_;
        context.texts =
            &decoderTexts_.texts({language.current_language.load(), language.current_distributor},
                                 [&language](const QString& keyword) { return language.translate(keyword); });
        MeasurementDecoder::decode(image, get_validation_running(), context, result, decoderTexts_);

        if (result.tcId || result.boardId || result.inputs) {
            std::lock_guard<std::mutex> guard(device_ids_lock);
            if (result.tcId)
                tc_id = *result.tcId;
            if (result.boardId)
                Nimbo_board_ID_str = *result.boardId;
            if (result.inputs)
                inputs_list = result.inputs;
        }
        if (result.serialNumber)
            set_Nimbo_serial_number(*result.serialNumber);
        if (result.hardwareKeyword) {
            std::lock_guard<std::mutex> guard(device_ids_lock);
            hardware_name_ = *result.hardwareKeyword;
        }
        if (result.passwordResult)
            set_Nimbo_password_result(result.passwordResult);
        if (result.flags) {
            set_sensor_boosting(result.flags->sensorBoosting);
            CO2Zeroed = result.flags->CO2Zeroed;
            CO2Spanned = result.flags->CO2Spanned;
            CH4Zeroed = result.flags->CH4Zeroed;
            CH4Spanned = result.flags->CH4Spanned;
            noteCalibrationFlags();
        }
        for (const QString& warning : result.warnings)
            custom_print(warning);
        if (!result.error.isEmpty())
            custom_print(result.error);
        if (result.settings) {
            std::lock_guard<std::mutex> guard(settings_lock);
            settings_list = std::move(result.settings);
            settings_refreshed_ = true;
        }
        if (result.snapshot && !result.snapshot->DataDict.empty() && !result.snapshot->ParamDict.empty()) {
            // Maps once handed out are never written again: readers' copies share their entries,
            // and Qt's check whether they are still shared is not an ordering another thread's
            // last read would be bound by.
            std::lock_guard<std::mutex> guard(buffer_lock);
            buffer_data = std::move(*result.snapshot);
            result.snapshot.reset();
            ++snapshots_stored_;
        }
    } catch (const ConnectionError&) {
        throw;
    } catch (const std::exception& error) {
        custom_print(QString::fromUtf8(error.what()));
    }
    return stale_counter_;
}

QString Client::last_poll_error() const
{
    std::lock_guard<std::mutex> guard(poll_error_lock);
    return last_poll_error_;
}

std::chrono::steady_clock::duration Client::stale_duration() const
{
    if (stale_counter_ == 0)
        return {};
    return std::chrono::steady_clock::now() - stale_since_.load();
}

MeasurementSnapshot Client::provideData(const GuiDateTime& GUI_datetime, bool* fresh)
{
    MeasurementSnapshot data;
    bool stored = false;  // a complete poll since the previous tick
    {
        std::lock_guard<std::mutex> guard(buffer_lock);
        data = buffer_data;
        stored = snapshots_stored_ != provided_snapshots_;
        provided_snapshots_ = snapshots_stored_;
    }
    if (fresh)
        *fresh = stored;
    {
        // Settings read under the writer's lock: after a closing flush switched logging off, no
        // tick can still queue a row with what it read before.
        std::lock_guard<std::mutex> writer(log_writer_lock);
        // The flag first: whoever changes the file, format or period switches logging on last,
        // so a tick that sees it on sees those settings complete.
        const bool logging = get_is_logging();
        const std::optional<QString> file = get_log_file_name();
        const bool usable = !data.DataDict.empty() && !data.ParamDict.empty();
        if (logging && get_password_OK() && usable && file) {
            LogWriter::Settings settings;
            settings.log_file = *file;
            settings.comma_period = get_log_format();
            settings.granularity = get_log_granularity();
            settings.validation_running = get_validation_running();
            logWriter_.tick(data, GUI_datetime, settings, stored);
        } else {
            logWriter_.pause();
        }
    }
    front_action();
    return data;
}

size_t Client::queued_log_rows() const
{
    std::lock_guard<std::mutex> writer(log_writer_lock);
    return logWriter_.queued();
}

bool Client::write_log_queue(bool reportFailures)
{
    std::lock_guard<std::mutex> writer(log_writer_lock);
    return logWriter_.write_queue(reportFailures);
}

std::vector<LogWriter::Left> Client::flushLogQueue(LogWriter::QueueEnd end)
{
    if (end == LogWriter::QueueEnd::Discard)
        set_is_logging(false);
    std::lock_guard<std::mutex> writer(log_writer_lock);
    return logWriter_.flush(end);
}

void Client::set_log_failure_reports(bool report)
{
    std::lock_guard<std::mutex> writer(log_writer_lock);
    logWriter_.set_report_failures(report);
}

QString Client::log_file_written() const
{
    std::lock_guard<std::mutex> writer(log_writer_lock);
    return logWriter_.filename();
}

void Client::set_log_size_limit(qint64 bytes)
{
    std::lock_guard<std::mutex> writer(log_writer_lock);
    logWriter_.set_size_limit(bytes);
}

QString Client::hardware_name() const
{
    std::lock_guard<std::mutex> guard(device_ids_lock);
    return hardware_name_;
}

QString Client::get_tc_id() const
{
    std::lock_guard<std::mutex> guard(device_ids_lock);
    return tc_id;
}

QString Client::get_Nimbo_board_ID_str() const
{
    std::lock_guard<std::mutex> guard(device_ids_lock);
    return Nimbo_board_ID_str;
}

std::optional<std::array<double, 3>> Client::get_inputs_list() const
{
    std::lock_guard<std::mutex> guard(device_ids_lock);
    return inputs_list;
}

// ---------------------------------------------------------------------------------------------
// Locked accessors

namespace {

template <typename T>
T lockedCopy(std::mutex& mutex, const T& field)
{
    std::lock_guard<std::mutex> guard(mutex);
    return field;
}

template <typename T>
void lockedAssign(std::mutex& mutex, T& field, T value)
{
    std::lock_guard<std::mutex> guard(mutex);
    field = std::move(value);
}

}  // namespace

bool Client::get_validation_running() const { return lockedCopy(validation_lock, validation_running); }
void Client::set_validation_running(bool value) { lockedAssign(validation_lock, validation_running, value); }
bool Client::get_password_OK() const { return lockedCopy(password_OK_lock, password_OK); }
void Client::set_password_OK(bool value) { lockedAssign(password_OK_lock, password_OK, value); }
std::optional<int> Client::get_Nimbo_password_result() const
{
    return lockedCopy(Nimbo_password_result_lock, Nimbo_password_result);
}
void Client::set_Nimbo_password_result(std::optional<int> value)
{
    lockedAssign(Nimbo_password_result_lock, Nimbo_password_result, value);
}
bool Client::get_sensor_boosting() const { return lockedCopy(boost_lock, sensor_boosting); }
void Client::set_sensor_boosting(bool value) { lockedAssign(boost_lock, sensor_boosting, value); }
bool Client::get_log_format() const { return lockedCopy(log_format_lock, comma_period); }
void Client::set_log_format(bool value) { lockedAssign(log_format_lock, comma_period, value); }
int Client::get_log_granularity() const { return lockedCopy(log_granularity_lock, granularity); }
void Client::set_log_granularity(int value) { lockedAssign(log_granularity_lock, granularity, value); }
bool Client::get_is_logging() const { return lockedCopy(logging_lock, logging); }
void Client::set_is_logging(bool value) { lockedAssign(logging_lock, logging, value); }

QString Client::get_Nimbo_serial_number() const
{
    std::lock_guard<std::mutex> guard(Nimbo_serial_number_lock);
    return Nimbo_serial_number;
}

void Client::set_Nimbo_serial_number(const QString& value)
{
    std::lock_guard<std::mutex> guard(Nimbo_serial_number_lock);
    Nimbo_serial_number = value;
}

std::optional<SettingsSnapshot> Client::get_settings_list() const
{
    std::lock_guard<std::mutex> guard(settings_lock);
    return settings_list;
}

std::optional<QString> Client::get_log_file_name() const
{
    std::lock_guard<std::mutex> guard(log_name_lock);
    return log_file;
}

void Client::set_log_file_name(const std::optional<QString>& value)
{
    std::lock_guard<std::mutex> guard(log_name_lock);
    log_file = value;
}
