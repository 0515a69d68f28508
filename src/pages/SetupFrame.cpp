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
#include "SteadyButton.h"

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
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {
constexpr int pcTimeEntry = 0;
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

void retitle(DropDownLabel* field, const char* keyword)
{
    field->label->setText(translated(keyword));
    field->dropDown->setAccessibleDescription(field->label->text());
}
}  // namespace

SetupFrame::SetupFrame(Client& client, ConnectionFrame& connectionFrame, QWidget* parent, Timing timing)
    : QWidget(parent), client_(client), connectionFrame_(connectionFrame), timing_(std::move(timing))
{
    setObjectName("setupFrame");
    if (!timing_.clock)
        timing_.clock = [] { return QDateTime::currentDateTime(); };
    geometry();
    control();
    appearance();
    setAbleButton(false);
}

// ---------------------------------------------------------------------------------------------
// Building

void SetupFrame::geometry()
{
    applyButton = new SteadyButton({"Apply", "ApplyingChanges"}, this);
    applyButton->setObjectName("applyButton");
    timeButton = new DropDownLabel(translated("SetNimboDateAndTime"),
                                   {translated("PCDateAndTime"), translated("ManualNIMBODateAndTime")}, this, true,
                                   true, "InfoSetNimboTime");
    timeButton->setObjectName("timeButton");
    compositionRangeDropDownLabel = new DropDownLabel(
        translated("CorrelativeModel"), language().translate(draft_.models()), this, true, true, "InfoCorrelative");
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
    // Digits only, as many as typed: a value outside 1 to 86400 is named when Apply checks it, not
    // dropped here without a word.
    averageGranularityLabel->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), averageGranularityLabel->lineEdit));
    analogOutput = new AnalogOutput(this, this);
    analogCalib = new AnalogCalib(client_, this, timing_.buttonLock);
    systemSerialLabel = new LineLabel(translated("SetSystemSerial"), "0", true, this, false, true, "InfoSystemSerial");
    systemSerialLabel->setObjectName("systemSerialLabel");
    methaneNumberDropDownLabel =
        new DropDownLabel(translated("MethaneNumber"), language().translate(Defines::methane_number), this, true, true,
                          "InfoMethaneNumber");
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
    connect(analogOutput, &AnalogOutput::rangeChanged, this, &SetupFrame::analogOutputRangeChanged);
    connect(&connectionFrame_, &ConnectionFrame::settingsSignal, this, &SetupFrame::update_settings_fields);
    connect(timeButton->dropDown, &QComboBox::activated, this, [this] {
        changed();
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
        connect(field->dropDown, &QComboBox::activated, this, [this, what] { edited(what); });
    };
    chosen(compositionRangeDropDownLabel, Field::compositionRange);
    chosen(methaneNumberDropDownLabel, Field::mnModel);
    chosen(refConditionDropDownLabel, Field::referenceCondition);
    chosen(unitDropDownLabel, Field::unit);
    connect(analogOutput, &AnalogOutput::parameterChosen, this, [this] { edited(Field::analogOutput); });
    connect(analogOutput, &AnalogOutput::rangeChosen, this, &SetupFrame::changed);
    const auto typed = [this](QLineEdit* field, Field what) {
        connect(field, &QLineEdit::textEdited, this, [this, what] { edited(what); });
    };
    typed(NimboModbusAddressLabel->lineEdit, Field::modbusAddress);
    typed(averageGranularityLabel->lineEdit, Field::avgGranularity);
    typed(systemSerialLabel->lineEdit, Field::systemSerial);
    connect(analogOutput, &AnalogOutput::minEdited, this, [this] { edited(Field::analogMin); });
    connect(analogOutput, &AnalogOutput::maxEdited, this, [this] { edited(Field::analogMax); });
    connect(averageSetup, &RadioSetup::countEdited, this, [this] { edited(Field::modbusAverageCount); });
    connect(averageSetupAnalog, &RadioSetup::countEdited, this, [this] { edited(Field::analogAverageCount); });
    connect(averageSetup, &RadioSetup::userChanged, this, [this] { edited(Field::modbusAverage); });
    connect(averageSetupAnalog, &RadioSetup::userChanged, this, [this] { edited(Field::analogAverage); });
}

void SetupFrame::appearance()
{
    QFont font = group_config->font();
    font.setFamily(Defines::font);
    for (QWidget* widget : std::initializer_list<QWidget*>{group_config, group_calib, applyButton})
        widget->setFont(font);
    group_config->setStyleSheet(GroupStyles::titled(0));
    group_calib->setStyleSheet(GroupStyles::titled(0));

    // Four columns, so the form fits a 1280-pixel screen in every language without sideways
    // scrolling: the drop-downs above, the number fields below them, then the wide rows.
    auto* grid = new QGridLayout(group_config);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 5, 5, 5);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    grid->addWidget(timeButton, 0, 0);
    grid->addWidget(compositionRangeDropDownLabel, 0, 1);
    grid->addWidget(refConditionDropDownLabel, 0, 2);
    grid->addWidget(unitDropDownLabel, 0, 3);
    grid->addWidget(NimboModbusAddressLabel, 1, 0);
    grid->addWidget(averageGranularityLabel, 1, 1);
    grid->addWidget(systemSerialLabel, 1, 2);
    grid->addWidget(methaneNumberDropDownLabel, 1, 3);
    auto* averages = new QHBoxLayout;
    averages->addWidget(averageSetup);
    averages->addWidget(averageSetupAnalog);
    grid->addLayout(averages, 2, 0, 1, 4);
    grid->addWidget(analogOutput, 3, 0, 1, 4);
    grid->addWidget(notReadLabel, 4, 0, 1, 4);
    grid->addWidget(applyResultLabel, 5, 0, 1, 3);
    grid->addWidget(applyButton, 5, 3);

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

void SetupFrame::allowLevel(int level)
{
    QPushButton* testButton = analogCalib->overrideDACButton;
    QPushButton* calibrationApplyButton = analogCalib->applyCalibButton;
    // Full access first, then take away what the level does not allow.
    setEnabled(true);
    compositionRangeDropDownLabel->setEnabled(true);
    methaneNumberDropDownLabel->setEnabled(true);
    group_calib->setEnabled(true);
    for (QPushButton* button : {testButton, calibrationApplyButton})
        button->setStyleSheet(ButtonStyles::action());
    NimboModbusAddressLabel->setEnabled(false);
    systemSerialLabel->setEnabled(false);

    if (level == 0) {
        applyButton->setStyleSheet(ButtonStyles::grey());
        setEnabled(false);
        testButton->setStyleSheet(ButtonStyles::grey());
        calibrationApplyButton->setStyleSheet(ButtonStyles::grey());
    } else if (level == 1) {
        compositionRangeDropDownLabel->setEnabled(false);
        methaneNumberDropDownLabel->setEnabled(false);
        group_calib->setEnabled(false);
        testButton->setStyleSheet(ButtonStyles::grey());
        calibrationApplyButton->setStyleSheet(ButtonStyles::grey());
    }
    if (level >= 3)
        NimboModbusAddressLabel->setEnabled(true);
    if (level >= 4)
        systemSerialLabel->setEnabled(true);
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
    draft_.forgetDevice();
    applyResultLabel->clear();
}

void SetupFrame::changed()
{
    // The answer beside Apply was about the values before this change; Apply offers to send it.
    applyResultLabel->clear();
    setAbleButton(true);
}

void SetupFrame::edited(Field field)
{
    changed();
    if (draft_.edited(field))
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
    case Field::analogOutput: return analogOutput->parameterField();
    case Field::analogMin: return analogOutput->minField();
    case Field::analogMax: return analogOutput->maxField();
    case Field::systemSerial: return systemSerialLabel;
    }
    return nullptr;
}

void SetupFrame::showNotRead()
{
    // One entry per widget: the two values of a moving average share their group.
    std::map<QWidget*, QString> reasons;
    QStringList named;
    for (const auto& [field, reason] : draft_.notRead()) {
        QWidget* widget = widgetOf(field);
        if (reasons.count(widget))
            continue;
        reasons[widget] = reason;
        named.append(ConfigurationDraft::title(field) + " (" + reason + ")");
    }
    for (int index = 0; index <= int(ConfigurationDraft::lastField); ++index) {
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
    applyResultLabel->clear();
    const ConfigurationDraft::ReadBack shown = draft_.read(settings);
    // Older firmware has no system serial to set; once seen, the field stays away.
    if (shown.hideSystemSerial)
        systemSerialLabel->hide();
    fillModels();
    compositionRangeDropDownLabel->dropDown->setEnabled(!shown.modelsLocked);
    markUnavailableModels();
    const auto select = [](DropDownLabel* field, const std::optional<int>& index) {
        if (index)
            field->dropDown->setCurrentIndex(*index);
    };
    const auto write = [](QLineEdit* line, const std::optional<QString>& text) {
        if (text)
            line->setText(*text);
    };
    select(compositionRangeDropDownLabel, shown.model);
    select(methaneNumberDropDownLabel, shown.mnModel);
    select(refConditionDropDownLabel, shown.referenceCondition);
    select(unitDropDownLabel, shown.unit);
    write(NimboModbusAddressLabel->lineEdit, shown.modbusAddress);
    write(averageGranularityLabel->lineEdit, shown.avgGranularity);
    for (const auto& [setup, state, count] :
         {std::tuple{averageSetup, shown.modbusAverage, shown.modbusAverageCount},
          std::tuple{averageSetupAnalog, shown.analogAverage, shown.analogAverageCount}}) {
        if (state)
            setup->check(*state);
        if (count)
            setup->setCount(*count);
    }
    if (shown.analogOutput)
        analogOutput->showParameter(*shown.analogOutput);
    if (shown.analogMin)
        analogOutput->setMin(*shown.analogMin);
    if (shown.analogMax)
        analogOutput->setMax(*shown.analogMax);
    write(analogCalib->min_DAC->lineEdit, shown.minDAC);
    write(analogCalib->max_DAC->lineEdit, shown.maxDAC);
    write(systemSerialLabel->lineEdit, shown.systemSerial);
    if (!shown.problems.isEmpty()) {
        print("WarnSettingsNotUpdated");
        for (const QString& problem : shown.problems)
            custom_print(problem);
    }
    showNotRead();
    // The fields show the device as it is: nothing to send until the user changes something
    // (the radio buttons the read-back checked have offered Apply meanwhile).
    setAbleButton(false);
}

void SetupFrame::fillModels()
{
    QComboBox* combo = compositionRangeDropDownLabel->dropDown;
    combo->clear();
    combo->addItems(language().translate(draft_.models()));
}

void SetupFrame::markUnavailableModels()
{
    QComboBox* combo = compositionRangeDropDownLabel->dropDown;
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    if (!items)
        return;
    for (const auto& [index, text] : draft_.unavailableModels()) {
        QStandardItem* item = items->item(index);
        item->setEnabled(false);
        // Qt does not pass a disabled entry's state on to screen readers: the entry says it.
        item->setData(translated("InfoModelNotAvailable"), Qt::AccessibleDescriptionRole);
        if (!text.isEmpty())
            combo->setItemText(index, text);
    }
}

// ---------------------------------------------------------------------------------------------
// Apply

ConfigurationDraft::Values SetupFrame::shownValues() const
{
    ConfigurationDraft::Values values;
    values.model = compositionRangeDropDownLabel->dropDown->currentIndex();
    values.mnModel = methaneNumberDropDownLabel->dropDown->currentIndex();
    values.referenceCondition = refConditionDropDownLabel->dropDown->currentIndex();
    values.unit = unitDropDownLabel->dropDown->currentIndex();
    values.modbusAddress = NimboModbusAddressLabel->lineEdit->text();
    values.avgGranularity = averageGranularityLabel->lineEdit->text();
    values.modbusAverage = std::max(0, averageSetup->checkedIndex());
    values.modbusAverageCount = averageSetup->count();
    values.analogAverage = std::max(0, averageSetupAnalog->checkedIndex());
    values.analogAverageCount = averageSetupAnalog->count();
    values.analogOutput = analogOutput->parameter();
    values.customBounds = analogOutput->customBounds();
    values.analogMin = analogOutput->min();
    values.analogMax = analogOutput->max();
    values.systemSerial = systemSerialLabel->lineEdit->text();
    // What the user cannot change here: a value of it outside its range is left out, not refused.
    const auto locked = [&values](Field field, bool editable) {
        if (!editable)
            values.locked.insert(field);
    };
    const auto editable = [](const QWidget* editor) { return editor->isEnabled() && !editor->isHidden(); };
    locked(Field::modbusAddress, editable(NimboModbusAddressLabel));
    locked(Field::avgGranularity, editable(averageGranularityLabel));
    locked(Field::modbusAverageCount, averageSetup->countEditable());
    locked(Field::analogAverageCount, averageSetupAnalog->countEditable());
    locked(Field::systemSerial, editable(systemSerialLabel));
    locked(Field::analogMin, analogOutput->minEditable());
    locked(Field::analogMax, analogOutput->maxEditable());
    return values;
}

void SetupFrame::on_applyButton_clicked()
{
    applyResultLabel->clear();
    const ConfigurationDraft::Values values = shownValues();
    // Checked before anything is written, the clock included: a refused Apply leaves the device
    // as it was and stays usable for the corrected value.
    const ConfigurationDraft::Check check = draft_.check(values);
    for (const QString& line : check.printed)
        custom_print(line);
    if (check.refused()) {
        applyResultLabel->setText(check.refusal.join(u' '));
        setAbleButton(true);
        return;
    }
    lockApplyButton();
    const bool writeTime = stageTime();
    const ConfigurationDraft::Writes writes = draft_.writes(values);
    for (const QString& line : writes.printed)
        custom_print(line);
    runCommands(writeTime, writes.configuration);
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

void SetupFrame::runCommands(bool writeTime, const Configuration& configuration)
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
        const CommandResult result = client_.apply(configuration);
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

void SetupFrame::analogOutputRangeChanged() { analogOutput->showMinMax(analogOutput->range() != 0); }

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
    refill(methaneNumberDropDownLabel, language().translate(Defines::methane_number));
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
