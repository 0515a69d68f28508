#pragma once
#include "ConfigurationDraft.h"
#include "FormController.h"
#include "SettingsSnapshot.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class AnalogCalib;
class AnalogOutput;
class Client;
class ConnectionFrame;
class DateTimeEdit;
class DropDownLabel;
class LineLabel;
class QGroupBox;
class QLabel;
class QPushButton;
class RadioSetup;

// What the configuration form takes from time: tests shorten the lock and set the clock.
struct SetupFrameTiming {
    std::chrono::milliseconds buttonLock{3000};  // Apply shows "ApplyingChanges" this long
    std::function<QDateTime()> clock;            // the PC clock when empty
};

// The configuration form of the Settings page, a view of its ConfigurationDraft. After each login
// it shows the device's configuration as read at that login; Apply writes the device clock and
// the configuration the draft gives back. The fields the draft cannot vouch for are greyed and
// named on the console.
class SetupFrame : public QWidget, public FormController {
    Q_OBJECT
public:
    using Timing = SetupFrameTiming;

    SetupFrame(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr, Timing timing = {});

    // FormController
    void setAbleButton(bool enable) override;
    bool isConfigurationForm() const override { return true; }

    void update_text();

    // The model keywords offered, in the order of the drop-down.
    const QStringList& offeredModels() const { return draft_.models(); }

    // The settings page's level rules for the form: what a user of `level` may change here.
    void allowLevel(int level);
    // The 4-20 mA calibration panel in the form's second group.
    AnalogCalib* calibrationPanel() const { return analogCalib; }

public slots:
    void update_settings_fields(const SettingsSnapshot& settings);
    void on_applyButton_clicked();
    void update_time();
    void analogOutputRangeChanged();

private:
    using Field = ConfigurationDraft::Field;

    void geometry();
    void control();
    void appearance();
    void lockApplyButton();
    // The user changed something of the form: Apply becomes usable.
    void changed();
    // The user changed `field`.
    void edited(Field field);
    void forgetDevice();
    // The widget that shows `field`.
    QWidget* widgetOf(Field field) const;
    // Greys out the fields the read-back could not fill (the reason as their tool tip) and names
    // them on the warning line; the others look as usual.
    void showNotRead();
    void fillModels();
    void markUnavailableModels();

    // What the fields show now, for the draft.
    ConfigurationDraft::Values shownValues() const;
    // False when no time is to be written.
    bool stageTime();
    // The clock and the configuration; prints whether they were written.
    void runCommands(bool writeTime, const Configuration& configuration);

    QPushButton* applyButton = nullptr;
    DropDownLabel* timeButton = nullptr;
    DropDownLabel* compositionRangeDropDownLabel = nullptr;
    DropDownLabel* refConditionDropDownLabel = nullptr;
    DropDownLabel* unitDropDownLabel = nullptr;
    LineLabel* NimboModbusAddressLabel = nullptr;
    RadioSetup* averageSetup = nullptr;
    RadioSetup* averageSetupAnalog = nullptr;
    LineLabel* averageGranularityLabel = nullptr;
    AnalogOutput* analogOutput = nullptr;
    AnalogCalib* analogCalib = nullptr;
    LineLabel* systemSerialLabel = nullptr;
    DropDownLabel* methaneNumberDropDownLabel = nullptr;
    // Above Apply: the fields the last read-back could not fill, and why; hidden when there are none.
    QLabel* notReadLabel = nullptr;
    // Beside Apply: the answer to the last Apply (done, refused and why, or the write that failed),
    // where the user looks after pressing it; the status box far below keeps the same lines.
    QLabel* applyResultLabel = nullptr;
    QGroupBox* group_config = nullptr;
    QGroupBox* group_calib = nullptr;

    std::optional<QDateTime> time_to_set;  // written by the next Apply
    QPointer<DateTimeEdit> dateTimeWindow;

    Client& client_;
    ConnectionFrame& connectionFrame_;
    Timing timing_;
    bool applyLocked_ = false;
    bool enableAfterLock_ = false;
    std::optional<QDateTime> manualTime_;  // confirmed in the date and time window
    ConfigurationDraft draft_;
};
