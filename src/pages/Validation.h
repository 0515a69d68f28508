#pragma once
#include "CalibrationProcedure.h"
#include "Logging.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class Client;
class ConnectionFrame;
class DropDownLabel;
class LiveSession;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The run's durations; tests shorten them, the tool keeps these.
struct ValidationTiming {
    int duration = 1800;                             // seconds from the start to the end of the run
    int recordingThreshold = 600;                    // seconds of boost and settling before rows are kept
    std::chrono::milliseconds progressPeriod{1000};  // one second of the run
    std::chrono::milliseconds refusedLock{3000};     // the checklist reminder on the start button
    ProcedureTiming procedures;                      // the zero and span windows below
};

// The Validation tab: a 30-minute run that boosts the sensor, has it output its validation values
// and, once the sensor has settled, records one row per second into a file of its own. The
// client's logging settings are lent to the run and given back at its end. Below it, the four
// zero and span procedure windows.
class Validation : public QWidget {
    Q_OBJECT
public:
    Validation(Client& client, ConnectionFrame& connectionFrame, LiveSession& session, QWidget* parent = nullptr,
               ValidationTiming timing = {});
    ~Validation() override;

    // A test replaces the save-file dialog, so no modal dialog stands in its way.
    void setFileChooser(Logging::FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // The sibling pages this page closes when it closes.
    void set_windows_instances(QWidget* menu, QWidget* loginpage, QWidget* outputNumerical, QWidget* infopage);
    void update_text();
    bool allChecked() const;
    // Ends a run because the tool closes: the device stops its validation output while the link is
    // still there and the client gets its logging settings back. Nothing happens when idle.
    void stop_for_close();
    // Ends a run because the login ends (the user, a lost link, stale data, another device), while
    // the link is still open: as at its normal end, but the result says it ended early. The file
    // keeps what was recorded. Nothing happens when idle or when the window closes (no reason).
    void end_for_logout(const QString& reason);

    bool running() const { return isValidationRunning; }
    bool is_recording() const { return recording; }
    QString file() const { return validationFile; }

    std::vector<CalibrationProcedure*> procedures;  // in the order of CalibrationProcedure::kinds

signals:
    // False when a run starts, true when it ends.
    void validationSignal(bool finished);

public slots:
    void on_startValidationButton_clicked();
    void signal_accept(int progress);
    void updateLoginInfo(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void geometry();
    void control();
    void appearance();
    void fillFormatItems();

    void stop_validation();
    // What every end of a run does on the device and the client: recording and validation mode
    // off, the device's output switched off, the client's logging given back.
    void end_run();
    // The page back to idle after an end; `result` goes to the result label and the console.
    void show_ended(const QString& result);
    void start_output();
    void stop_output();
    // The client's logging as it was before the run; the logging flag last, so the writer sees the
    // restored file, format and period at its first tick.
    void restore_logging();

    Client& client_;
    LiveSession& session_;
    const ValidationTiming timing_;
    Logging::FileChooser chooseFile_;
    QPointer<QWidget> menu_, loginpage_, outputNumerical_, infopage_;

    const QStringList textCheckBox{"ValidationMedium", "FlowRate", "TemperatureValidation", "PressureValidation"};
    // An empty keyword is a blank line.
    const QStringList infoBox{"DurationValidation",   "OutputValidation",       "",
                              "NoteCancelValidation", "NoteSettingsValidation", "NoteCloseValidation"};

    bool recording = false;
    bool isValidationRunning = false;
    bool outputOffOwed_ = false;  // the device may still be in validation output: switch it off at the next login
    QString validationFile = QStringLiteral("Quillon_Nimbo_validation.csv");
    std::optional<QString> logFile;  // no value: the client had no file before the run
    bool wasLogging = false;
    bool saved_log_format = true;
    int saved_granularity = 1;
    bool comma_period = true;

    QLabel* loginInfoLabel_ = nullptr;
    QLabel* logoLabel_ = nullptr;
    QLabel* devicePictureLabel_ = nullptr;
    QGroupBox* group_ = nullptr;
    QGroupBox* checklistGroup_ = nullptr;
    QGroupBox* informationGroup_ = nullptr;
    std::vector<QCheckBox*> listCheckBox;
    std::vector<QLabel*> listLabels;
    DropDownLabel* formatDropDownLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* startValidationButton_ = nullptr;
    QLabel* resultLabel_ = nullptr;
};
