#pragma once
#include "BoostLabelRelay.h"
#include "CommandResult.h"
#include "Configuration.h"
#include "GuiDateTime.h"
#include "LogWriter.h"
#include "MeasurementDecoder.h"
#include "MeasurementSnapshot.h"
#include "ModbusTransport.h"
#include "SettingsSnapshot.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The two passwords as typed, remembered after a level-0 login for the login form.
struct RawPasswords {
    QString gui;
    QString level0;
};

// The client of one sensor: connection and bus lock, login state, the latest measurement
// snapshot, logging and boost state, and the commands that write the device. One object per
// sensor; several may live in one process, each with its own link.
//
// Lock order: `lock` (the bus) first, then at most one field lock; a field lock is never held
// while another lock is taken, and no path takes `lock` while holding a field lock.
// `log_writer_lock` is never taken together with `lock`; field locks may be taken inside it.
class Client {
public:
    using PasswordRegisters = std::array<uint16_t, 3>;

    // The texts of a snapshot (the hardware model's name among them) are in the language current
    // at the poll.
    Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // --- Connection ---------------------------------------------------------------------------
    void connect(int unit, const QString& port, int baudrate = 19200);
    void connect(const QString& unit, const QString& port, int baudrate = 19200);
    void connect_tcp(const QString& address, const QString& port, int baudrate = 19200);
    void disconnect();

    bool connected() const { return connected_; }
    // The Modbus address requests go to.
    int unit() const { return unit_; }
    void set_unit(int address) { unit_ = address; }
    // The level the device granted at the last login; 111 while nobody is logged in.
    int authorization_level() const { return authorization_level_; }
    void set_authorization_level(int level) { authorization_level_ = level; }

    // Blocks until the client is connected (true) or `stop` is requested (false): the polling
    // threads sleep here rather than waking each second with nothing to poll.
    bool wait_until_connected(std::stop_token stop);

    QString get_port() const;
    int get_baudrate() const { return baudrate_.load(); }
    // The kind of the last connection opened.
    bool tcp_link() const { return tcp_link_; }
    // Whether requests can go to `unit` over a link of this kind (ModbusAddress holds the rule).
    static bool unit_usable(int unit, bool tcp);
    // Drops bytes still pending on the line (a late reply, stale bytes of a pseudo-terminal).
    void flush();
    // The reply time-out of the next connections instead of the link's default (0.35 s serial,
    // the library's 0.5 s over TCP); for tests, whose address searches would otherwise take minutes.
    void set_response_timeout(std::optional<std::chrono::milliseconds> timeout);

    // --- Login (the login session's bus operations) -------------------------------------------
    enum class ProbeOutcome { Answered, NoAnswer, ConnectionLost };
    struct Probe {
        ProbeOutcome outcome = ProbeOutcome::NoAnswer;
        QString error;  // the library's reason when there was no answer
    };
    // Reads the device's own address register at `address`: does a device answer there?
    Probe probe_address(int address);
    struct PasswordWrite {
        bool levelFailed = false;
        bool interfaceFailed = false;
    };
    // Writes both passwords to the login registers and forgets the last password result, all in
    // one hold of the bus: a poll in flight cannot store an older result after the forgetting.
    PasswordWrite write_login_passwords(const PasswordRegisters& level, const PasswordRegisters& interface);
    // Six zeros over both login passwords; false on an error reply or a lost link.
    bool clear_login_passwords();
    // While an attempt runs, incomplete polls do not count towards the stale-data logout; until it
    // has found the device's address, the polls leave the bus to it altogether.
    void set_login_attempt_running(bool running);
    void set_polling_paused(bool paused);
    // Ends the session on the device side: closes the connection and forgets what belonged to
    // it, so nothing of one device (settings snapshot, password result) reaches the next login.
    void end_session();

    // --- Login state --------------------------------------------------------------------------
    void set_Nimbo_password(const PasswordRegisters& registers);
    PasswordRegisters get_Nimbo_password() const;
    void set_GUI_password(const PasswordRegisters& registers);
    PasswordRegisters get_GUI_password() const;
    void set_raw_passwords(const QString& gui, const QString& level0);
    RawPasswords get_raw_passwords() const;

    // --- Polling ------------------------------------------------------------------------------
    // Reads input registers 0-299 and decodes them; returns the count of stale polls in a row.
    // Throws ConnectionError when the port or peer is gone.
    int getData(const GuiDateTime& GUI_datetime = {});
    // The latest complete snapshot (three empty maps before the first). `fresh`, when given, tells
    // whether a complete poll stored it since the previous call: a tick without one shows old
    // values. Only a fresh snapshot goes to the log writer (while logging is on and the device
    // confirmed), so a silent sensor leaves a gap in the log's time column rather than repeated
    // rows. Provider thread.
    MeasurementSnapshot provideData(const GuiDateTime& GUI_datetime = {}, bool* fresh = nullptr);
    // The log writer's queue and settings may be used from any thread: the provider ticks it, the
    // GUI flushes it at a logout or at the close.
    // The entries the log writer still holds (rows, raw lines, header-only entries).
    size_t queued_log_rows() const;
    // Writes the rows still held; false when some could not be written.
    bool write_log_queue(bool reportFailures = true);
    // At a logout (Keep) or at the end (Discard): one more attempt at the rows still queued, then
    // each file's rows that still could not be written are reported in the console with their
    // count and file. Discard first switches logging off, so that no later tick queues more, and
    // then forgets them. Returns what was left.
    std::vector<LogWriter::Left> flushLogQueue(LogWriter::QueueEnd end);
    // Whether the log writer reports a failed write as a retry to come (true unless switched off
    // for the last tick of a run that then reports what is left).
    void set_log_failure_reports(bool report);
    // Data rows the log writer has put into their files so far; a run's count is the difference
    // between its end and its start. Any thread.
    quint64 log_rows_written() const { return logWriter_.rows_written(); }
    // The data file the log writer wrote last (empty before its first write).
    QString log_file_written() const;
    // Lowers the log files' size limit; for tests and the soak build only.
    void set_log_size_limit(qint64 bytes);

    // Incomplete polls in a row since the last complete one.
    int stale_counter() const { return stale_counter_; }
    // Why the latest poll was incomplete: the link's reason for its first unanswered block (a
    // time-out, an exception reply). Empty after a complete poll.
    QString last_poll_error() const;
    // How long the current run of incomplete polls has lasted, from the start of its first poll
    // (zero while there is no such run). Polls that wait out time-outs take longer than the
    // polling period, so this says more than the count alone.
    std::chrono::steady_clock::duration stale_duration() const;
    // Snapshots stored so far. A poll that read every register but could not decode them stores
    // none: provideData then still hands out the previous one.
    quint64 snapshots_stored() const { return snapshots_stored_; }
    // The graph starts afresh at the next snapshot (after a configuration that changes its values).
    void request_graph_reset() { reset_graph_ = true; }
    bool graph_reset_requested() const { return reset_graph_; }
    // True once per request: the graph's side.
    bool take_graph_reset() { return reset_graph_.exchange(false); }
    // The hardware model the device reports, as a keyword of Defines::hardwareModels ("Mix00"
    // until a poll has read it).
    QString hardware_name() const;

    QString get_tc_id() const;
    QString get_Nimbo_board_ID_str() const;
    std::optional<std::array<double, 3>> get_inputs_list() const;

    // --- Locked accessors ---------------------------------------------------------------------
    bool get_validation_running() const;
    void set_validation_running(bool value);
    QString get_Nimbo_serial_number() const;
    void set_Nimbo_serial_number(const QString& value);
    bool get_password_OK() const;
    void set_password_OK(bool value);
    // No value ("Not assigned") before the first decode.
    std::optional<int> get_Nimbo_password_result() const;
    void set_Nimbo_password_result(std::optional<int> value);
    // No value before the first settings snapshot.
    std::optional<SettingsSnapshot> get_settings_list() const;
    bool get_sensor_boosting() const;
    void set_sensor_boosting(bool value);
    std::optional<QString> get_log_file_name() const;
    // No value: no file chosen (what a run borrowing the settings gives back when none was).
    void set_log_file_name(const std::optional<QString>& value);
    bool get_log_format() const;
    void set_log_format(bool comma);
    int get_log_granularity() const;
    void set_log_granularity(int seconds);
    bool get_is_logging() const;
    void set_is_logging(bool value);

    // --- Device commands (GUI thread) ---------------------------------------------------------
    CommandResult setTime(const QDateTime& time_to_set);
    CommandResult zero_CO2_sensor();
    CommandResult span_CO2_sensor(double pMolePercent);
    CommandResult zero_CH4_sensor();
    CommandResult span_CH4_sensor(double pMolePercent);
    // Writes the configuration's values in the device's order; a value without content is left as
    // the device has it.
    CommandResult apply(const Configuration& configuration);
    // Writes the three external inputs, outside the password window.
    CommandResult apply(const ExternalInputs& inputs);
    CommandResult set_DAC_calibration(int min_DAC, int max_DAC);
    CommandResult set_DAC_test_code(int code_DAC, bool enable = true);
    // Switches the device's output of normalized viscosity and thermal conductivity on or off.
    // Like every protected command, it stops at a refused write and prints it.
    CommandResult set_validation_output(bool on);
    // The first refused write of the latest protected command; no value when it had none.
    std::optional<WriteFailure> last_write_failure() const { return last_write_failure_; }
    // Whether the device has done the latest zero or span of this flag: a poll or the read right
    // after the command saw the flag clear, and it is set now. A flag left set by an earlier run
    // does not count.
    enum class CalibrationFlag { CO2Zeroed, CO2Spanned, CH4Zeroed, CH4Spanned };
    bool calibration_done(CalibrationFlag flag) const;
    // The flag as the device reported it at the latest poll or read.
    bool calibration_flag(CalibrationFlag flag) const { return calibrationFlag(flag); }

    // --- Boost ---------------------------------------------------------------------------------
    static constexpr std::chrono::seconds boost_duration{300};
    // Starts the sensor's boost (GUI thread). Nothing is written while the sensor already boosts.
    CommandResult boost();
    // Registers the boost panel without handing the client a widget: `setLabel` receives the
    // button's label once a second, queued onto the thread of `receiver`, for as long as `receiver`
    // lives.
    void attachBoostButton(QObject* receiver, std::function<void(const QString& label)> setLabel);
    // Sends the attached panel the label for the sensor's boost report. Provider thread.
    void front_action();
    // The button's label: the remaining seconds of a boost this tool started, while the sensor
    // reports it.
    static QString boost_label(bool boosting, std::optional<std::chrono::steady_clock::time_point> start,
                               std::chrono::steady_clock::time_point now);
    // When this tool last sent the boost command; no value before the first.
    std::optional<std::chrono::steady_clock::time_point> get_boost_start_time() const;

private:
    // Tests reach the state a device would take minutes to produce (a long run of stale polls).
    friend class ClientTestAccess;

    // Forgets what the decoder took from the device of the previous connection.
    void forget_device();
    void set_connected(bool value);

    // Bus helpers; callers hold `lock`.
    TransportResponse write(int address, std::span<const uint16_t> values);
    TransportResponse openWindow();   // the level password into registers 100-102
    TransportResponse closeWindow();  // 0, 0, 0 there
    // One write of a protected command; `pauseBefore` lets the device settle a value first.
    struct ProtectedStep {
        int address;
        std::vector<uint16_t> words;
        std::chrono::milliseconds pauseBefore{0};
    };
    // Opens the password window, makes the writes in order, stopping at the first refused one, and
    // closes the window, also after a failed open. Returns the first refusal and prints it (`openError`:
    // the command's own text for a window that did not open). Callers hold `lock`.
    std::optional<WriteFailure> withPasswordWindow(const std::vector<ProtectedStep>& steps, const char* openError);
    CommandResult zeroCommand(uint16_t code, CalibrationFlag flag, const char* confirmation);
    CommandResult spanCommand(double pMolePercent, uint16_t code, CalibrationFlag flag, const char* confirmation);
    // After a zero or span command: forgets earlier sightings of the flag clear and reads it once.
    // Callers hold `lock`.
    void watchCalibration(CalibrationFlag flag);
    // The polls' part of calibration_done. Callers hold `lock`.
    void noteCalibrationFlags();
    std::atomic<bool>& calibrationFlag(CalibrationFlag flag);
    const std::atomic<bool>& calibrationFlag(CalibrationFlag flag) const;

    // The bus: every Modbus transaction of the whole program, and closing the connection. Taken
    // before any field lock below, never while one is held.
    std::mutex lock;
    ModbusTransport transport_;  // used only while holding `lock`
    // What one poll keeps for the next; used only while holding `lock`.
    DecoderTextCache decoderTexts_;
    DecodeResult decodeResult_;
    std::atomic<bool> tcp_link_{false};
    std::atomic<bool> login_attempt_running_{false};
    std::atomic<bool> polling_paused_{false};
    std::optional<std::chrono::milliseconds> response_timeout_override_;  // GUI thread only

    // Field locks, each guarding the fields listed after it.
    mutable std::mutex connection_lock;       // port_
    mutable std::mutex connection_wait_lock;  // orders `connected_` changes with the waits; connection_waiters_
    int connection_waiters_ = 0;              // threads inside wait_until_connected
    // Written through set_connected only, so the polling threads waiting for a connection wake.
    std::atomic<bool> connected_{false};
    std::atomic<int> unit_{18};
    std::atomic<int> authorization_level_{111};
    std::atomic<int> stale_counter_{0};
    // Start of the first poll of the current run of incomplete ones; written under `lock`.
    std::atomic<std::chrono::steady_clock::time_point> stale_since_{};
    std::atomic<quint64> snapshots_stored_{0};
    std::atomic<bool> settings_refreshed_{false};
    std::atomic<bool> reset_graph_{false};
    // The device's calibration flags at the latest poll.
    std::atomic<bool> CO2Zeroed{false};
    std::atomic<bool> CO2Spanned{false};
    std::atomic<bool> CH4Zeroed{false};
    std::atomic<bool> CH4Spanned{false};
    std::condition_variable_any connection_changed;
    QString port_;
    std::atomic<int> baudrate_{19200};
    mutable std::mutex password_lock;  // Nimbo_password, GUI_password, raw passwords
    PasswordRegisters Nimbo_password{};
    PasswordRegisters GUI_password{};
    RawPasswords raw_passwords_{" ", " "};
    mutable std::mutex buffer_lock;  // buffer_data, provided_snapshots_ (snapshots_stored_ is written under it)
    MeasurementSnapshot buffer_data;
    quint64 provided_snapshots_ = 0;     // snapshots_stored_ at the latest provideData
    mutable std::mutex validation_lock;  // validation_running
    bool validation_running = false;
    mutable std::mutex log_name_lock;  // log_file
    std::optional<QString> log_file;
    mutable std::mutex logging_lock;  // logging
    bool logging = false;
    mutable std::mutex password_OK_lock;  // password_OK
    bool password_OK = false;
    mutable std::mutex boost_lock;  // sensor_boosting, boost_start_time
    bool sensor_boosting = false;
    std::optional<std::chrono::steady_clock::time_point> boost_start_time;
    mutable std::mutex Nimbo_serial_number_lock;  // Nimbo_serial_number
    QString Nimbo_serial_number = "Not assigned";
    mutable std::mutex Nimbo_password_result_lock;  // Nimbo_password_result
    std::optional<int> Nimbo_password_result;
    mutable std::mutex settings_lock;  // settings_list
    std::optional<SettingsSnapshot> settings_list;
    mutable std::mutex log_format_lock;  // comma_period
    bool comma_period = true;
    mutable std::mutex log_granularity_lock;  // granularity
    int granularity = 1;
    mutable std::mutex poll_error_lock;  // last_poll_error_
    QString last_poll_error_;
    mutable std::mutex device_ids_lock;  // tc_id, Nimbo_board_ID_str, inputs_list, hardware_name_
    QString tc_id;
    QString Nimbo_board_ID_str = "0";
    std::optional<std::array<double, 3>> inputs_list;
    QString hardware_name_ = QStringLiteral("Mix00");

    // The log writer: ticked by the provider thread, flushed by the GUI at a logout or the close.
    // Taken with no other lock of the client held; under it only the logging settings' field
    // locks, one at a time, and the console's own lock when the writer prints.
    mutable std::mutex log_writer_lock;  // logWriter_
    LogWriter logWriter_;

    // The boost panel's label, emitted from the provider thread; Qt guards its connections.
    BoostLabelRelay boost_button;
    std::atomic<bool> boost_button_attached{false};

    std::optional<WriteFailure> last_write_failure_;  // GUI thread only
    // Per CalibrationFlag: seen clear since its latest command. Written under `lock`.
    std::array<std::atomic<bool>, 4> calibration_clear_seen_{};
};
