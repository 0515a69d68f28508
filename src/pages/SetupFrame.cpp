#include "SetupFrame.h"

#include "AnalogCalib.h"
#include "AnalogOutput.h"
#include "BusyCursor.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "ConnectionFrame.h"
#include "CustomPrint.h"
#include "DateTimeEdit.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LineLabel.h"
#include "ModbusAddress.h"
#include "NRadioButtons.h"
#include "PlaceholderText.h"
#include "RadioSetup.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <tuple>

const QStringList SetupFrame::referenceConditionCodes = {"[0:0]",      "[15:0]",     "[25:0]",      "[15:15]",
                                                         "[20:20]",    "[25:20]",    "[60:14.696]", "[60:14.65]",
                                                         "[60:14.73]", "[60:15.025]"};

namespace {
constexpr int pcTimeEntry = 0;
constexpr int firstFirmwareWithSystemSerial = 404;
constexpr unsigned modelLockFlag = 0x0002;
constexpr unsigned long long highestSystemSerial = 0xFFFFFFFFULL;
constexpr unsigned long long highestCount = 10000;
constexpr unsigned long long highestGranularity = 86400;
constexpr double highestAnalogBound = 1000000;
constexpr double notReadOpacity = 0.45;

Language& language() { return Language::instance(); }
QString translated(const char* keyword) { return language().translate(QString::fromLatin1(keyword)); }
QString translated(const char* keyword, const QStringList& values)
{
    return PlaceholderText::fill(translated(keyword), values);
}
void print(const char* keyword) { custom_print(translated(keyword)); }

QStringList unitRows()
{
    // Every unit of the system, so the technician sees what each choice means; the slot without a
    // unit is left out, which would only show as an empty place between two commas.
    QStringList rows;
    for (const auto& row : Defines::units) {
        QStringList texts;
        for (const QString& unit : row)
            if (!unit.isEmpty())
                texts.append(unit);
        rows.append(texts.join(", "));
    }
    return rows;
}

// The models a device offers: three always, then those its availability digits (from the fourth
// on) and its custom-model pairs add, in that order.
QStringList offeredModels(const QString& available, const QString& custom)
{
    static const QString hydrogenBlend = QStringLiteral("$HW_NAME$Mix21");
    QStringList models = Defines::models.mid(0, 3);
    for (const QChar digit : available.mid(3))
        if (QString("1234589").contains(digit))
            models.append("Mix0" + QString(digit));
    if (custom.size() < 2)
        return models;
    for (qsizetype at = 0; at < custom.size(); at += 2) {
        const QString group = custom.mid(at, 2);
        bool number = false;
        const int value = group.size() == 2 ? group.toInt(&number) : -1;
        if (!number)
            continue;
        if (value >= 10 && value <= 19) {
            models.append("Mix" + group);
        } else if (value == 21) {
            models.append(hydrogenBlend);
        } else if (value == 28 || value == 29 || value == 33 || value == 34) {
            models.append("Mix" + group);
        } else if (value == 30) {
            // These replace the base model: Mix00 (or what stands first) is no longer offered.
            models << hydrogenBlend << "Mix30";
            models.removeFirst();
        } else if (value == 31 || value == 32) {
            models << "Mix31"
                   << "Mix32";
            models.removeFirst();
        }
    }
    return models;
}

QString quoted(const QString& text) { return '"' + text + '"'; }

// Digits only, no sign or exponent; no value for anything else. Beyond 64 bits is still a number,
// just far too large.
std::optional<unsigned long long> wholeNumber(const QString& text)
{
    static const QRegularExpression digits("^[0-9]+$");
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const unsigned long long value = trimmed.toULongLong(&ok);
    return ok ? value : std::numeric_limits<unsigned long long>::max();
}

// A 4 mA or 20 mA value as the device takes it: 0 to 1000000, at most five decimals, no exponent.
bool analogBoundInRange(const QString& text)
{
    static const QRegularExpression decimal("^([0-9]+(\\.[0-9]{0,5})?|\\.[0-9]{1,5})$");
    const QString trimmed = text.trimmed();
    return decimal.match(trimmed).hasMatch() && trimmed.toDouble() <= highestAnalogBound;
}

void retitle(DropDownLabel* field, const char* keyword)
{
    field->label->setText(translated(keyword));
    field->dropDown->setAccessibleDescription(field->label->text());
}
}  // namespace

SetupFrame::SetupFrame(Client& client, ConnectionFrame& connectionFrame, QWidget* parent, Timing timing)
    : QWidget(parent), mn_models(Defines::methane_number), client_(client), connectionFrame_(connectionFrame),
      timing_(std::move(timing))
{
    setObjectName("setupFrame");
    if (!timing_.clock)
        timing_.clock = [] { return QDateTime::currentDateTime(); };
    allowed_models = Defines::models.mid(0, 3);
    geometry();
    control();
    appearance();
    setAbleButton(false);
}

// ---------------------------------------------------------------------------------------------
// Building

void SetupFrame::geometry()
{
    applyButton = new QPushButton(translated("Apply"), this);
    applyButton->setObjectName("applyButton");
    timeButton = new DropDownLabel(translated("SetNimboDateAndTime"),
                                   {translated("PCDateAndTime"), translated("ManualNIMBODateAndTime")}, this, true,
                                   true, "InfoSetNimboTime");
    timeButton->setObjectName("timeButton");
    compositionRangeDropDownLabel = new DropDownLabel(
        translated("CorrelativeModel"), language().translate(allowed_models), this, true, true, "InfoCorrelative");
    compositionRangeDropDownLabel->setObjectName("compositionRangeDropDownLabel");
    compositionRangeDropDownLabel->dropDown->setStyleSheet("QComboBox:disabled { color: gray; }");
    refConditionDropDownLabel = new DropDownLabel(translated("MeteringReferenceConditions"), Defines::refCond, this,
                                                  true, true, "InfoReference");
    refConditionDropDownLabel->setObjectName("refConditionDropDownLabel");
    unitDropDownLabel = new DropDownLabel(translated("Units"), unitRows(), this, true, true, "InfoUnit");
    unitDropDownLabel->setObjectName("unitDropDownLabel");
    // The whole rows are wider than a column of the form: the closed box shortens them.
    unitDropDownLabel->dropDown->setElidesText(true);
    NimboModbusAddressLabel =
        new LineLabel(translated("SetRTUAddress"), "18", true, this, false, true, "InfoSetModbus");
    NimboModbusAddressLabel->setObjectName("NimboModbusAddressLabel");
    NimboModbusAddressLabel->lineEdit->setValidator(
        new QIntValidator(0, ModbusAddress::last, NimboModbusAddressLabel->lineEdit));
    averageSetup = new RadioSetup("ModbusMA", "InfoModbusAverage", this, this);
    averageSetup->setObjectName("averageSetup");
    averageSetupAnalog = new RadioSetup("AnalogMA", "InfoAnalogAverage", this, this);
    averageSetupAnalog->setObjectName("averageSetupAnalog");
    averageGranularityLabel =
        new LineLabel(translated("SetAvgGranularity"), "30", true, this, false, true, "InfoAvgGranularity");
    averageGranularityLabel->setObjectName("averageGranularityLabel");
    averageGranularityLabel->lineEdit->setValidator(new QIntValidator(1, 86400, averageGranularityLabel->lineEdit));
    analogOutput = new AnalogOutput(this, this);
    analogCalib = new AnalogCalib(client_, this, timing_.buttonLock);
    systemSerialLabel = new LineLabel(translated("SetSystemSerial"), "0", true, this, false, true, "InfoSystemSerial");
    systemSerialLabel->setObjectName("systemSerialLabel");
    methaneNumberDropDownLabel = new DropDownLabel(translated("MethaneNumber"), language().translate(mn_models), this,
                                                   true, true, "InfoMethaneNumber");
    methaneNumberDropDownLabel->setObjectName("methaneNumberDropDownLabel");
    notReadLabel = new QLabel(this);
    notReadLabel->setObjectName("notReadLabel");
    notReadLabel->setWordWrap(true);
    notReadLabel->hide();
    applyResultLabel = new QLabel(this);
    applyResultLabel->setObjectName("applyResultLabel");
    applyResultLabel->setWordWrap(true);
    applyResultLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    group_config = new QGroupBox(translated("CONFIGURATION"), this);
    group_config->setObjectName("group_config");
    group_calib = new QGroupBox(translated("Calibration4-20mA"), this);
    group_calib->setObjectName("group_calib");
}

void SetupFrame::control()
{
    connect(applyButton, &QPushButton::clicked, this, &SetupFrame::on_applyButton_clicked);
    connect(analogOutput->analogCheckDropDown->dropDown, &QComboBox::currentIndexChanged, this,
            &SetupFrame::analogOutputRangeChanged);
    connect(&connectionFrame_, &ConnectionFrame::settingsSignal, this, &SetupFrame::update_settings_fields);
    connect(timeButton->dropDown, &QComboBox::activated, this, [this] {
        setAbleButton(true);
        update_time();
    });
    // A logout or a refused login: what the fields show belongs to no device any more.
    connect(&connectionFrame_, &ConnectionFrame::loginInfoSignalTabs, this, [this](int, bool logged_in) {
        if (!logged_in)
            forgetDevice();
    });

    // What the user chooses or types is the user's to vouch for. The kit enables Apply on item
    // presses; a choice by keyboard counts as much.
    const auto chosen = [this](DropDownLabel* field, Field what) {
        connect(field->dropDown, &QComboBox::activated, this, [this, what] {
            confirmed(what);
            setAbleButton(true);
        });
    };
    chosen(compositionRangeDropDownLabel, Field::compositionRange);
    chosen(methaneNumberDropDownLabel, Field::mnModel);
    chosen(refConditionDropDownLabel, Field::referenceCondition);
    chosen(unitDropDownLabel, Field::unit);
    chosen(analogOutput->analogOutputDropDown, Field::analogOutput);
    connect(analogOutput->analogCheckDropDown->dropDown, &QComboBox::activated, this, [this] { setAbleButton(true); });
    const auto typed = [this](QLineEdit* field, Field what) {
        connect(field, &QLineEdit::textEdited, this, [this, what] { confirmed(what); });
    };
    typed(NimboModbusAddressLabel->lineEdit, Field::modbusAddress);
    typed(averageGranularityLabel->lineEdit, Field::avgGranularity);
    typed(systemSerialLabel->lineEdit, Field::systemSerial);
    typed(analogOutput->analogMin->lineEdit, Field::analogMin);
    typed(analogOutput->analogMax->lineEdit, Field::analogMax);
    typed(averageSetup->averageNumberText, Field::modbusAverageCount);
    typed(averageSetupAnalog->averageNumberText, Field::analogAverageCount);
    connect(averageSetup->averageRadioButtons, &NRadioButtons::userChanged, this,
            [this] { confirmed(Field::modbusAverage); });
    connect(averageSetupAnalog->averageRadioButtons, &NRadioButtons::userChanged, this,
            [this] { confirmed(Field::analogAverage); });
}

void SetupFrame::appearance()
{
    QFont font = group_config->font();
    font.setFamily(Defines::font);
    for (QWidget* widget : std::initializer_list<QWidget*>{group_config, group_calib, applyButton})
        widget->setFont(font);
    group_config->setStyleSheet(GroupStyles::titled(0));
    group_calib->setStyleSheet(GroupStyles::titled(0));

    auto* grid = new QGridLayout(group_config);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 5, 5, 5);
    for (int column = 0; column < 5; ++column)
        grid->setColumnStretch(column, 1);
    grid->addWidget(timeButton, 0, 0);
    grid->addWidget(compositionRangeDropDownLabel, 0, 1);
    grid->addWidget(refConditionDropDownLabel, 0, 2);
    grid->addWidget(unitDropDownLabel, 0, 3);
    grid->addWidget(NimboModbusAddressLabel, 0, 4);
    auto* averages = new QHBoxLayout;
    averages->addWidget(averageSetup);
    averages->addWidget(averageSetupAnalog);
    grid->addLayout(averages, 1, 0, 1, 4);
    grid->addWidget(averageGranularityLabel, 1, 4);
    grid->addWidget(analogOutput, 2, 0, 1, 4);
    grid->addWidget(systemSerialLabel, 2, 4);
    // The methane number has no place of its own in the grid; it sits below the first column.
    grid->addWidget(methaneNumberDropDownLabel, 3, 0);
    grid->addWidget(notReadLabel, 3, 1, 1, 4);
    grid->addWidget(applyResultLabel, 4, 0, 1, 4);
    grid->addWidget(applyButton, 4, 4);

    auto* calibLayout = new QVBoxLayout(group_calib);
    calibLayout->addWidget(analogCalib);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(group_config);
    stack->addSpacing(8);
    stack->addWidget(group_calib);
}

// ---------------------------------------------------------------------------------------------
// Apply button

void SetupFrame::setAbleButton(bool enable)
{
    // While Apply is locked a change is kept for the end of the lock instead of being lost.
    if (applyLocked_) {
        enableAfterLock_ = enable;
        return;
    }
    applyButton->setEnabled(enable);
    applyButton->setStyleSheet(enable ? ButtonStyles::action() : ButtonStyles::grey());
    applyButton->setText(translated("Apply"));
}

void SetupFrame::lockApplyButton()
{
    applyLocked_ = true;
    enableAfterLock_ = false;
    applyButton->setEnabled(false);
    applyButton->setStyleSheet(ButtonStyles::grey());
    applyButton->setText(translated("ApplyingChanges"));
    QTimer::singleShot(timing_.buttonLock, this, [this] {
        applyLocked_ = false;
        setAbleButton(enableAfterLock_);
    });
}

// ---------------------------------------------------------------------------------------------
// Read-back

void SetupFrame::forgetDevice()
{
    confirmed_.clear();
    applyResultLabel->clear();
}

void SetupFrame::confirmed(Field field)
{
    confirmed_.insert(field);
    if (notRead_.erase(field) > 0)
        showNotRead();
}

QWidget* SetupFrame::widgetOf(Field field) const
{
    switch (field) {
    case Field::compositionRange: return compositionRangeDropDownLabel;
    case Field::mnModel: return methaneNumberDropDownLabel;
    case Field::referenceCondition: return refConditionDropDownLabel;
    case Field::unit: return unitDropDownLabel;
    case Field::modbusAddress: return NimboModbusAddressLabel;
    case Field::avgGranularity: return averageGranularityLabel;
    case Field::modbusAverage:
    case Field::modbusAverageCount: return averageSetup;
    case Field::analogAverage:
    case Field::analogAverageCount: return averageSetupAnalog;
    case Field::analogOutput: return analogOutput->analogOutputDropDown;
    case Field::analogMin: return analogOutput->analogMin;
    case Field::analogMax: return analogOutput->analogMax;
    case Field::systemSerial: return systemSerialLabel;
    }
    return nullptr;
}

QString SetupFrame::titleOf(Field field) const
{
    switch (field) {
    case Field::modbusAverage:
    case Field::modbusAverageCount: return translated("ModbusMA");
    case Field::analogAverage:
    case Field::analogAverageCount: return translated("AnalogMA");
    case Field::modbusAddress: return NimboModbusAddressLabel->label->text();
    case Field::avgGranularity: return averageGranularityLabel->label->text();
    case Field::analogMin: return analogOutput->analogMin->label->text();
    case Field::analogMax: return analogOutput->analogMax->label->text();
    case Field::systemSerial: return systemSerialLabel->label->text();
    default: return static_cast<DropDownLabel*>(widgetOf(field))->label->text();
    }
}

void SetupFrame::showNotRead()
{
    // One entry per widget: the two values of a moving average share their group.
    std::map<QWidget*, QString> reasons;
    QStringList named;
    for (const auto& [field, reason] : notRead_) {
        QWidget* widget = widgetOf(field);
        if (reasons.count(widget))
            continue;
        reasons[widget] = reason;
        named.append(titleOf(field) + " (" + reason + ")");
    }
    for (int index = 0; index <= int(Field::systemSerial); ++index) {
        QWidget* widget = widgetOf(Field(index));
        const auto found = reasons.find(widget);
        const bool notRead = found != reasons.end();
        if (!notRead && !widget->property("notRead").toBool())
            continue;
        widget->setProperty("notRead", notRead);
        // Greyed, not disabled: the user may still set the value, which then goes with Apply.
        if (notRead) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
            if (!effect)
                effect = new QGraphicsOpacityEffect(widget);
            effect->setOpacity(notReadOpacity);
            widget->setGraphicsEffect(effect);
            widget->setToolTip(translated("InfoFieldNotRead", {found->second}));
        } else {
            widget->setGraphicsEffect(nullptr);
            widget->setToolTip(QString());
        }
    }
    notReadLabel->setText(named.isEmpty() ? QString() : translated("WarnFieldsNotRead", {named.join("; ")}));
    notReadLabel->setVisible(!named.isEmpty());
}

void SetupFrame::update_settings_fields(const SettingsSnapshot& settings)
{
    // Only what this read-back fills in belongs to this device.
    forgetDevice();
    notRead_.clear();
    struct Step {
        std::function<std::optional<QString>()> run;
        std::vector<Field> fields;  // what stays unfilled when the step cannot be carried out
    };
    const std::vector<Step> steps{
        {[&] { return showFirmware(settings); }, {}},
        {[&] { return showModels(settings); }, {Field::compositionRange}},
        {[&] { return showMNModel(settings); }, {Field::mnModel}},
        {[&] { return showReferenceCondition(settings); }, {Field::referenceCondition}},
        {[&] { return showUnit(settings); }, {Field::unit}},
        {[&]() -> std::optional<QString> {
             NimboModbusAddressLabel->lineEdit->setText(settings.Nimbo_modbus_addr);
             confirmed(Field::modbusAddress);
             averageGranularityLabel->lineEdit->setText(QString::number(settings.avg_granularity));
             confirmed(Field::avgGranularity);
             return std::nullopt;
         },
         {}},
        {[&] {
             return showAverage(averageSetup, settings.mov_avg_Modbus, settings.mov_avg_Modbus_count,
                                Field::modbusAverage, Field::modbusAverageCount, "Modbus");
         },
         {Field::modbusAverage, Field::modbusAverageCount}},
        {[&] {
             return showAverage(averageSetupAnalog, settings.mov_avg_analog, settings.mov_avg_analog_count,
                                Field::analogAverage, Field::analogAverageCount, "4-20 mA");
         },
         {Field::analogAverage, Field::analogAverageCount}},
        {[&]() -> std::optional<QString> {
             if (auto error = analogOutput->showParameter(settings.analog_output))
                 return error;
             confirmed(Field::analogOutput);
             analogOutput->showBounds(settings.analog_min, settings.analog_max);
             confirmed(Field::analogMin);
             confirmed(Field::analogMax);
             return std::nullopt;
         },
         {Field::analogOutput, Field::analogMin, Field::analogMax}},
        {[&]() -> std::optional<QString> {
             analogCalib->min_DAC->lineEdit->setText(QString::number(settings.min_DAC));
             analogCalib->max_DAC->lineEdit->setText(QString::number(settings.max_DAC));
             return std::nullopt;
         },
         {}},
        {[&]() -> std::optional<QString> {
             systemSerialLabel->lineEdit->setText(settings.Nimbo_serial_ID_str);
             confirmed(Field::systemSerial);
             return std::nullopt;
         },
         {}},
    };
    // A step that cannot be carried out costs only its own fields: the others still show the
    // device, and the form says which are not its values.
    bool warned = false;
    for (const Step& step : steps) {
        const auto error = step.run();
        if (!error)
            continue;
        if (!warned)
            print("WarnSettingsNotUpdated");
        warned = true;
        custom_print(*error);
        for (const Field field : step.fields)
            notRead_[field] = *error;
    }
    showNotRead();
}

std::optional<QString> SetupFrame::showFirmware(const SettingsSnapshot& settings)
{
    bool ok = false;
    const int firmware = settings.fv_str.toInt(&ok);
    if (!ok)
        return QString("the firmware version %1 is not a number").arg(quoted(settings.fv_str));
    // Older firmware has no system serial to set; once seen, the field stays away.
    if (firmware < firstFirmwareWithSystemSerial)
        systemSerialLabel->hide();
    return std::nullopt;
}

void SetupFrame::fillModels()
{
    QComboBox* combo = compositionRangeDropDownLabel->dropDown;
    combo->clear();
    combo->addItems(language().translate(allowed_models));
}

void SetupFrame::markUnavailableModels()
{
    const QString& marks = availableModelsText_;
    if (marks.size() < 3)
        return;
    QComboBox* combo = compositionRangeDropDownLabel->dropDown;
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    const auto disable = [&](const QString& keyword, const char* text) {
        const int index = int(allowed_models.indexOf(keyword));
        if (index < 0 || !items)
            return;
        QStandardItem* item = items->item(index);
        item->setEnabled(false);
        // Qt does not pass a disabled entry's state on to screen readers: the entry says it.
        item->setData(translated("InfoModelNotAvailable"), Qt::AccessibleDescriptionRole);
        if (text)
            combo->setItemText(index, translated(text));
    };
    if (marks.size() >= 4 && marks[0] != '1')
        disable("Mix00", nullptr);
    if (marks[1] != '1')
        disable("Mix06", "InfoH2NotAvailable");
    if (marks[2] != '1')
        disable("Mix07", "InfoCO2NotAvailable");
}

std::optional<QString> SetupFrame::showModels(const SettingsSnapshot& settings)
{
    const QString available = QString::number(settings.available_models);
    allowed_models = offeredModels(available, QString::number(settings.custom_models));
    availableModelsText_.clear();
    fillModels();
    // The device's lock applies whatever else the read-back finds: a locked model must not
    // become choosable because the list could not be shown completely.
    compositionRangeDropDownLabel->dropDown->setEnabled(!(settings.flags1 & modelLockFlag));
    if (available.size() < 3)
        return QString("the available-models code %1 has fewer than three digits").arg(available);
    availableModelsText_ = available;
    markUnavailableModels();
    // Compared with the model names, not the shown texts: an unavailable model is still found.
    const int index = int(language().translate(allowed_models).indexOf(settings.correlative_model));
    if (index < 0)
        return QString("the correlative model %1 is not among the offered models")
            .arg(quoted(settings.correlative_model));
    compositionRangeDropDownLabel->dropDown->setCurrentIndex(index);
    confirmed(Field::compositionRange);
    return std::nullopt;
}

std::optional<QString> SetupFrame::showMNModel(const SettingsSnapshot& settings)
{
    const int index = int(mn_models.indexOf(settings.mn_model));
    if (index < 0)
        return QString("the methane-number model %1 is not known").arg(quoted(settings.mn_model));
    methaneNumberDropDownLabel->dropDown->setCurrentIndex(index);
    confirmed(Field::mnModel);
    return std::nullopt;
}

std::optional<QString> SetupFrame::showReferenceCondition(const SettingsSnapshot& settings)
{
    const int index = int(referenceConditionCodes.indexOf(settings.reference_condition));
    if (index < 0)
        return QString("the reference conditions %1 are not known").arg(quoted(settings.reference_condition));
    refConditionDropDownLabel->dropDown->setCurrentIndex(index);
    confirmed(Field::referenceCondition);
    return std::nullopt;
}

std::optional<QString> SetupFrame::showUnit(const SettingsSnapshot& settings)
{
    const long long index = settings.measurement_unit - 1;
    if (index < 0 || index >= unitDropDownLabel->dropDown->count())
        return QString("the unit code %1 is not known").arg(settings.measurement_unit);
    unitDropDownLabel->dropDown->setCurrentIndex(int(index));
    confirmed(Field::unit);
    return std::nullopt;
}

std::optional<QString> SetupFrame::showAverage(RadioSetup* setup, const QString& state, long long count, Field field,
                                               Field countField, const char* name)
{
    const int index = int(QStringList{translated("Disabled"), translated("Enabled")}.indexOf(state));
    if (index < 0)
        return QString("the %1 moving average %2 cannot be shown").arg(QString::fromLatin1(name), quoted(state));
    setup->averageRadioButtons->radioButtons[index]->setChecked(true);
    confirmed(field);
    setup->averageNumberText->setText(QString::number(count));
    confirmed(countField);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Apply

std::optional<int> SetupFrame::getModbusAddressInput()
{
    bool ok = false;
    const int address = NimboModbusAddressLabel->lineEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        print("ErrModbusNotNumber");
        return std::nullopt;
    }
    if (!ModbusAddress::isDeviceAddress(address)) {
        custom_print(translated("ErrModbusRange", {QString::number(address)}));
        return std::nullopt;
    }
    return address;
}

std::optional<int> SetupFrame::getAvgGranularityInput()
{
    bool ok = false;
    const int seconds = averageGranularityLabel->lineEdit->text().toInt(&ok);
    return ok ? std::optional<int>(seconds) : std::nullopt;
}

long long SetupFrame::getSystemSerialInput()
{
    bool ok = false;
    const long long serial = systemSerialLabel->lineEdit->text().toLongLong(&ok);
    return ok ? serial : -1;
}

bool SetupFrame::fieldsInRange()
{
    bool inRange = true;
    std::vector<Field> withheld;
    // A field the user cannot change here (locked by the level, or hidden) must not hold the rest
    // back for good: its value is left out instead.
    QStringList refusals;
    const auto outside = [&](Field field, QWidget* editor, const QString& message) {
        custom_print(message);
        if (editor->isEnabled() && !editor->isHidden()) {
            inRange = false;
            refusals.append(message);
        } else {
            withheld.push_back(field);
        }
    };
    if (isConfirmed(Field::modbusAddress)) {
        bool number = false;
        const int address = NimboModbusAddressLabel->lineEdit->text().trimmed().toInt(&number);
        if (!number)
            outside(Field::modbusAddress, NimboModbusAddressLabel, translated("ErrModbusNotNumber"));
        else if (!ModbusAddress::isDeviceAddress(address))
            outside(Field::modbusAddress, NimboModbusAddressLabel,
                    translated("ErrModbusRange", {QString::number(address)}));
    }
    if (isConfirmed(Field::avgGranularity)) {
        const QString text = averageGranularityLabel->lineEdit->text();
        const auto seconds = wholeNumber(text);
        if (!seconds || *seconds < 1 || *seconds > highestGranularity)
            outside(Field::avgGranularity, averageGranularityLabel, translated("ErrAvgGranularityRange", {text}));
    }
    for (const auto& [setup, countField, title] :
         {std::tuple{averageSetup, Field::modbusAverageCount, "ModbusMA"},
          std::tuple{averageSetupAnalog, Field::analogAverageCount, "AnalogMA"}}) {
        const auto count = wholeNumber(setup->averageNumberText->text());
        if (isConfirmed(countField) && (!count || *count > highestCount))
            outside(countField, setup->averageNumberText, translated("ErrMovingAverageCount", {translated(title)}));
    }
    if (isConfirmed(Field::systemSerial)) {
        const QString text = systemSerialLabel->lineEdit->text();
        const auto serial = wholeNumber(text);
        if (!serial || *serial > highestSystemSerial)
            outside(Field::systemSerial, systemSerialLabel, translated("ErrSystemSerialRange", {text}));
    }
    if (analogOutput->customBounds()) {
        for (const auto& [field, bound] : {std::pair{Field::analogMin, analogOutput->analogMin},
                                           std::pair{Field::analogMax, analogOutput->analogMax}})
            if (isConfirmed(field) && !analogBoundInRange(bound->lineEdit->text()))
                outside(field, bound,
                        translated("ErrAnalogBoundRange", {bound->label->text(), bound->lineEdit->text()}));
    }
    if (!inRange) {
        print("ErrApplyRefused");
        refusals.append(translated("ErrApplyRefused"));
        applyResultLabel->setText(refusals.join(u' '));
        return false;
    }
    for (const Field field : withheld)
        confirmed_.erase(field);
    return true;
}

void SetupFrame::on_applyButton_clicked()
{
    applyResultLabel->clear();
    // Checked before anything is written, the clock included: a refused Apply leaves the device
    // as it was and stays usable for the corrected value.
    if (!fieldsInRange()) {
        setAbleButton(true);
        return;
    }
    lockApplyButton();
    QStringList leftOut;  // titles of the fields not written
    const auto leave = [&](ConfigField field, const QString& title) {
        client_.leave_out(field);
        leftOut.append(title);
    };

    if (isConfirmed(Field::mnModel))
        client_.setMNcalcSelection(methaneNumberDropDownLabel->dropDown->currentIndex());
    else
        leave(ConfigField::mn_model, methaneNumberDropDownLabel->label->text());

    const bool writeTime = stageTime();

    // By model name rather than the shown text: an unavailable model shows a note instead.
    const int model = compositionRangeDropDownLabel->dropDown->currentIndex();
    if (isConfirmed(Field::compositionRange) && model >= 0 && model < allowed_models.size())
        client_.setCompositionRangeSelection(language().translate(allowed_models[model]));
    else
        leave(ConfigField::composition_range, compositionRangeDropDownLabel->label->text());

    if (isConfirmed(Field::referenceCondition))
        client_.setReferenceConditionSelection(refConditionDropDownLabel->dropDown->currentIndex());
    else
        leave(ConfigField::reference_condition, refConditionDropDownLabel->label->text());
    if (isConfirmed(Field::unit))
        client_.setUnitSelection(unitDropDownLabel->dropDown->currentIndex());
    else
        leave(ConfigField::unit, unitDropDownLabel->label->text());

    if (!isConfirmed(Field::modbusAddress))
        leftOut.append(NimboModbusAddressLabel->label->text());
    else if (const auto address = getModbusAddressInput())
        client_.setModbusAddressSelection(*address);

    if (!isConfirmed(Field::avgGranularity))
        leftOut.append(averageGranularityLabel->label->text());
    else if (const auto seconds = getAvgGranularityInput())
        client_.setAvgGranularitySelection(*seconds);

    stageAverage(averageSetup, Field::modbusAverage, Field::modbusAverageCount, leftOut);
    stageAverage(averageSetupAnalog, Field::analogAverage, Field::analogAverageCount, leftOut);
    stageAnalogOutput(leftOut);

    if (!isConfirmed(Field::systemSerial)) {
        leftOut.append(systemSerialLabel->label->text());
    } else if (const long long serial = getSystemSerialInput();
               serial >= 0 && serial <= static_cast<long long>(highestSystemSerial)) {
        client_.SetModbusSystemSerial(serial);
    }

    if (!leftOut.isEmpty())
        custom_print(translated("WarnFieldsLeftOut", {leftOut.join(", ")}));
    runCommands(writeTime);
    client_.request_graph_reset();
}

bool SetupFrame::stageTime()
{
    if (timeButton->dropDown->currentIndex() == pcTimeEntry) {
        time_to_set = timing_.clock();
        return true;
    }
    // Only a time confirmed in the window: not the PC time of an earlier Apply, nor none at all.
    if (!manualTime_) {
        print("WarnTimeNotSet");
        return false;
    }
    time_to_set = manualTime_;
    return true;
}

void SetupFrame::stageAverage(RadioSetup* setup, Field field, Field countField, QStringList& leftOut)
{
    const bool analog = setup == averageSetupAnalog;
    const ConfigField state = analog ? ConfigField::moving_avg_analog : ConfigField::moving_avg_modbus;
    const ConfigField count = analog ? ConfigField::moving_avg_number_analog : ConfigField::moving_avg_number_modbus;
    const QString title = language().translate(analog ? "AnalogMA" : "ModbusMA");
    const int checked = std::max(0, setup->averageRadioButtons->checkedIndex());
    const QString countText = setup->averageNumberText->text();
    const bool counted =
        analog ? client_.setMoving_AVG_Analog(checked, countText) : client_.setMoving_AVG_Modbus(checked, countText);
    if (isConfirmed(countField) && !counted) {
        // Switched on without a count would average over whatever the device had: neither goes.
        custom_print(translated("ErrMovingAverageCount", {title}));
        client_.leave_out(state);
        client_.leave_out(count);
        return;
    }
    if (!isConfirmed(field))
        client_.leave_out(state);
    if (!isConfirmed(countField))
        client_.leave_out(count);
    if (!isConfirmed(field) || !isConfirmed(countField))
        leftOut.append(title);
}

void SetupFrame::stageAnalogOutput(QStringList& leftOut)
{
    if (isConfirmed(Field::analogOutput)) {
        client_.setAnalogOutputSelection(analogOutput->selectedDeviceCode() - 1);
    } else {
        client_.leave_out(ConfigField::analog_output);
        leftOut.append(analogOutput->analogOutputDropDown->label->text());
    }

    const bool custom = analogOutput->customBounds();
    client_.setCustomAnalogBounds(custom);
    if (!custom)
        return;
    // The two values make one range: one that cannot go keeps the other back too.
    const auto withhold = [this] {
        client_.leave_out(ConfigField::custom_analog_min);
        client_.leave_out(ConfigField::custom_analog_max);
    };
    if (!isConfirmed(Field::analogMin) || !isConfirmed(Field::analogMax)) {
        if (!isConfirmed(Field::analogMin))
            leftOut.append(analogOutput->analogMin->label->text());
        if (!isConfirmed(Field::analogMax))
            leftOut.append(analogOutput->analogMax->label->text());
        withhold();
        return;
    }
    const bool low = client_.setCustomAnalogMin(analogOutput->analogMin->lineEdit->text());
    const bool high = client_.setCustomAnalogMax(analogOutput->analogMax->lineEdit->text());
    if (!low || !high) {
        print("ErrAnalogBounds");
        withhold();
    }
}

void SetupFrame::runCommands(bool writeTime)
{
    // Both hold the bus on this thread; the cursor says why the window does not answer.
    const BusyCursor busy;
    bool written = true;
    std::optional<WriteFailure> failure;
    const auto note = [&](CommandResult result) {
        if (result == CommandResult::Sent)
            return;
        written = false;
        if (!failure)
            failure = client_.last_write_failure();
    };
    if (writeTime) {
        try {
            note(client_.setTime(*time_to_set));
        } catch (const ConnectionError& lost) {
            lost.printCommandLost();
            written = false;
        }
    }
    try {
        const CommandResult result = client_.apply_config();
        if (result == CommandResult::EncodingFailed)
            print("ErrEncodeConfig");
        note(result);
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
        written = false;
    }
    QString answer;
    if (written)
        answer = translated("InfoApplyDone");
    else if (failure)
        answer = translated("ErrApplyNotDone", {QString::number(failure->address)});
    if (!answer.isEmpty())
        custom_print(answer);
    applyResultLabel->setText(answer);
}

// ---------------------------------------------------------------------------------------------
// Manual time, analog range, language

void SetupFrame::update_time()
{
    if (timeButton->dropDown->currentIndex() == pcTimeEntry)
        return;
    if (dateTimeWindow) {
        dateTimeWindow->raise();
        dateTimeWindow->activateWindow();
        return;
    }
    dateTimeWindow = new DateTimeEdit(timing_.clock(), this);
    connect(dateTimeWindow, &DateTimeEdit::confirmed, this, [this](const QDateTime& time) {
        manualTime_ = time;
        time_to_set = time;
    });
}

void SetupFrame::analogOutputRangeChanged()
{
    analogOutput->showMinMax(analogOutput->analogCheckDropDown->dropDown->currentIndex() != 0);
}

void SetupFrame::update_text()
{
    group_config->setTitle(translated("CONFIGURATION"));
    group_calib->setTitle(translated("Calibration4-20mA"));
    applyButton->setText(translated(applyLocked_ ? "ApplyingChanges" : "Apply"));

    // Refilled drop-downs keep their entry: after a refresh they still show the device's values.
    const auto refill = [](DropDownLabel* field, const QStringList& items) {
        const int index = field->dropDown->currentIndex();
        field->dropDown->clear();
        field->dropDown->addItems(items);
        field->dropDown->setCurrentIndex(index);
    };
    refill(timeButton, {translated("PCDateAndTime"), translated("ManualNIMBODateAndTime")});
    refill(methaneNumberDropDownLabel, language().translate(mn_models));
    const int model = compositionRangeDropDownLabel->dropDown->currentIndex();
    fillModels();
    markUnavailableModels();
    compositionRangeDropDownLabel->dropDown->setCurrentIndex(model);

    retitle(timeButton, "SetNimboDateAndTime");
    retitle(compositionRangeDropDownLabel, "CorrelativeModel");
    retitle(refConditionDropDownLabel, "MeteringReferenceConditions");
    retitle(unitDropDownLabel, "Units");
    retitle(methaneNumberDropDownLabel, "MethaneNumber");
    NimboModbusAddressLabel->label->setText(translated("SetRTUAddress"));
    averageGranularityLabel->label->setText(translated("SetAvgGranularity"));
    systemSerialLabel->label->setText(translated("SetSystemSerial"));
    averageSetup->update_text();
    averageSetupAnalog->update_text();
    analogOutput->update_text();
    analogCalib->update_text();
    showNotRead();
}
