#pragma once
#include "FormController.h"
#include "SettingsSnapshot.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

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

// The configuration form of the Settings page. After each login it shows the device's
// configuration as read at that login; Apply writes the device clock and the configuration back.
// It writes only what it can vouch for: a value this device's read-back filled in or the user
// changed since. Anything else (a field the read-back never reached, a field still showing the
// previous device) is left out and named on the console, so a partial read-back can never move
// the device to another address or give it another device's settings.
class SetupFrame : public QWidget, public FormController {
    Q_OBJECT
public:
    using Timing = SetupFrameTiming;

    SetupFrame(Client& client, ConnectionFrame& connectionFrame, QWidget* parent = nullptr, Timing timing = {});

    // FormController
    void setAbleButton(bool enable) override;
    bool isConfigurationForm() const override { return true; }

    void update_text();

    std::optional<int> getModbusAddressInput();
    std::optional<int> getAvgGranularityInput();
    // -1 when the field holds no integer.
    long long getSystemSerialInput();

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

    QStringList allowed_models;  // model keywords, in the order of the drop-down
    const QStringList mn_models;
    std::optional<QDateTime> time_to_set;
    QPointer<DateTimeEdit> dateTimeWindow;

    // Reference conditions as the device reports them, in the order of the drop-down.
    static const QStringList referenceConditionCodes;

public slots:
    void update_settings_fields(const SettingsSnapshot& settings);
    void on_applyButton_clicked();
    void update_time();
    void analogOutputRangeChanged();

private:
    // What Apply can vouch for, one entry per value it stages.
    enum class Field {
        compositionRange,
        mnModel,
        referenceCondition,
        unit,
        modbusAddress,
        avgGranularity,
        modbusAverage,
        modbusAverageCount,
        analogAverage,
        analogAverageCount,
        analogOutput,
        analogMin,
        analogMax,
        systemSerial,
    };

    void geometry();
    void control();
    void appearance();
    void lockApplyButton();
    void confirmed(Field field);
    bool isConfirmed(Field field) const { return confirmed_.count(field) > 0; }
    void forgetDevice();
    // The widget that shows `field`, and its title.
    QWidget* widgetOf(Field field) const;
    QString titleOf(Field field) const;
    // Greys out the fields the read-back could not fill (the reason as their tool tip) and names
    // them on the warning line; the others look as usual.
    void showNotRead();

    // Read-back steps: the reason when the step cannot be carried out.
    std::optional<QString> showFirmware(const SettingsSnapshot& settings);
    std::optional<QString> showModels(const SettingsSnapshot& settings);
    std::optional<QString> showMNModel(const SettingsSnapshot& settings);
    std::optional<QString> showReferenceCondition(const SettingsSnapshot& settings);
    std::optional<QString> showUnit(const SettingsSnapshot& settings);
    std::optional<QString> showAverage(RadioSetup* setup, const QString& state, long long count, Field field,
                                       Field countField, const char* name);
    void fillModels();
    void markUnavailableModels();

    // Apply steps.
    // Every field that would be written, against its range; false, with the fields named on the
    // console, when one is outside it. Nothing may be written then.
    bool fieldsInRange();
    // False when no time is to be written.
    bool stageTime();
    void stageAverage(RadioSetup* setup, Field field, Field countField, QStringList& leftOut);
    void stageAnalogOutput(QStringList& leftOut);
    // The clock and the configuration; prints whether they were written.
    void runCommands(bool writeTime);

    Client& client_;
    ConnectionFrame& connectionFrame_;
    Timing timing_;
    bool applyLocked_ = false;
    bool enableAfterLock_ = false;
    QString availableModelsText_;          // the digits the model marks came from
    std::optional<QDateTime> manualTime_;  // confirmed in the date and time window
    std::set<Field> confirmed_;            // read from this device, or changed by the user
    std::map<Field, QString> notRead_;     // left unfilled by the last read-back, with the reason
};
