#pragma once
#include "Configuration.h"
#include "SettingsSnapshot.h"

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The configuration form's rules without its widgets. From the device's read-back it gives what
// the form shows and which values it can vouch for; from what the form shows at Apply it gives the
// range refusal, or the configuration to write and the fields left out of it.
//
// It writes only what it can vouch for: a value this device's read-back filled in or the user
// changed since. Anything else (a field the read-back never reached, a field still showing the
// previous device) is left out and named, so a partial read-back can never move the device to
// another address or give it another device's settings.
class ConfigurationDraft {
public:
    // The values Apply can vouch for, one entry per value it writes.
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
    static constexpr Field lastField = Field::systemSerial;

    // Reference conditions as the device reports them, in the order of the form's list.
    static const QStringList referenceConditionCodes;
    // Device code of each 4-20 mA output parameter, by its place in the list (the device counts in
    // its own order).
    static constexpr std::array<int, 17> analogOutputCodes = {2, 3,  1,  10, 4,  5,  6,  7, 8,
                                                              9, 11, 12, 13, 14, 15, 16, 17};
    static constexpr unsigned long long highestSystemSerial = 0xFFFFFFFFULL;
    static constexpr unsigned long long highestCount = 10000;
    static constexpr unsigned long long lowestGranularity = 1;
    static constexpr unsigned long long highestGranularity = 86400;
    static constexpr double highestAnalogBound = 1000000;

    // What one read-back shows. A field without a value keeps what the form showed before.
    struct ReadBack {
        bool hideSystemSerial = false;  // older firmware has none to set
        QStringList models;             // model keywords to offer, in list order; always filled
        bool modelsLocked = false;      // the device does not let the model be changed
        std::optional<int> model;
        std::optional<int> mnModel;
        std::optional<int> referenceCondition;
        std::optional<int> unit;
        std::optional<QString> modbusAddress;
        std::optional<QString> avgGranularity;
        std::optional<int> modbusAverage;  // 0 off, 1 on
        std::optional<QString> modbusAverageCount;
        std::optional<int> analogAverage;
        std::optional<QString> analogAverageCount;
        std::optional<int> analogOutput;  // place in the parameter list
        std::optional<QString> analogMin;
        std::optional<QString> analogMax;
        std::optional<QString> minDAC;
        std::optional<QString> maxDAC;
        std::optional<QString> systemSerial;
        // Why steps could not be carried out, in step order; their fields are notRead().
        QStringList problems;
    };

    // A model entry that cannot be picked, and the text it shows instead (empty: its own name).
    struct UnavailableModel {
        int index;
        QString text;
        bool operator==(const UnavailableModel&) const = default;
    };

    // What the form shows when Apply is pressed.
    struct Values {
        int model = 0;  // place in models()
        int mnModel = 0;
        int referenceCondition = 0;
        int unit = 0;
        QString modbusAddress;
        QString avgGranularity;
        int modbusAverage = 0;
        QString modbusAverageCount;
        int analogAverage = 0;
        QString analogAverageCount;
        int analogOutput = 0;
        bool customBounds = false;  // the manual range is chosen
        QString analogMin;
        QString analogMax;
        QString systemSerial;
        // Fields the user cannot change now (locked by the level, or hidden).
        std::set<Field> locked;
    };

    // The range check of an Apply.
    struct Check {
        QStringList printed;  // every value outside its range, then the refusal if there is one
        // Not empty when Apply is refused: the messages of the fields the user must correct,
        // then the refusal itself. Nothing may be written then.
        QStringList refusal;
        bool refused() const { return !refusal.isEmpty(); }
    };

    // What an Apply writes.
    struct Writes {
        Configuration configuration;
        QStringList leftOut;  // titles of the fields not written
        QStringList printed;  // what the console says about them, in order
    };

    ConfigurationDraft();

    // Reads the device's configuration: what to show, what is now vouched for.
    ReadBack read(const SettingsSnapshot& settings);
    // The user changed `field`: it is the user's to vouch for. True when it was marked as not read.
    bool edited(Field field);
    // What the form shows belongs to no device any more (a logout or a refused login).
    void forgetDevice();
    bool isConfirmed(Field field) const { return confirmed_.count(field) > 0; }
    // Fields the last read-back could not fill, with the reason.
    const std::map<Field, QString>& notRead() const { return notRead_; }

    const QStringList& models() const { return models_; }
    std::vector<UnavailableModel> unavailableModels() const;

    // Every value that would be written, against its range. A value outside it in a field the
    // user cannot change is not refused: it stops being vouched for and is left out.
    Check check(const Values& values);
    // The configuration of what is vouched for; run after a check that did not refuse.
    Writes writes(const Values& values) const;

    // The device's number of the model whose shown name is `model_text`; 0 when none has it.
    static long long compositionRangeCode(const QString& model_text);
    // The title the form shows for `field`.
    static QString title(Field field);

private:
    void confirm(Field field);

    QStringList models_;           // model keywords offered, in list order
    QString availableModelsText_;  // the digits the model marks came from
    std::set<Field> confirmed_;    // read from this device, or changed by the user
    std::map<Field, QString> notRead_;
};
