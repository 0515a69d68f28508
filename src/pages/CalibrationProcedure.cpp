/*
 * Runs one of four calibration procedures, a zero or a span for CO2 or CH4, from a table row
 * holding its texts, checklist, client command and done flag. A press with an incomplete checklist
 * locks the button for a while with a reminder; a complete one sends the command, waits on the
 * same timer and then reads the device's flag to show success or failure. lock_ tells why the
 * button is locked and outcome_ which result it shows once free; lockEnded() leads from one to the
 * other. The widgets must exist before control() connects them and update_text() fills them.
 */
#include "CalibrationProcedure.h"

#include "BusyCursor.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "GroupStyles.h"
#include "Language.h"
#include "PlaceholderText.h"
#include "SteadyButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

// Everything in which the four procedures differ.
struct CalibrationProcedure::Procedure {
    const char* name;
    const char* groupTitle;
    const char* checklistTitle;
    const char* informationTitle;
    // True for the spans: creates the concentration field and makes allChecked() demand a value.
    // The zero procedures have no such field, so its pointers are tested before use.
    bool withMolePercent;
    QStringList checklist;
    QStringList information;  // an empty keyword is a blank line
    // The two zero rows share a button name, as do the two span rows; the panels are told apart by
    // `name`.
    const char* buttonName;
    const char* idleText;
    const char* busyText;
    const char* doneText;
    const char* failedText;
    // A plain function pointer, so the lambdas in the table cannot capture anything. The zero rows
    // ignore the concentration.
    CommandResult (*command)(Client& client, double molePercent);
    Client::CalibrationFlag done;  // the device's report of the procedure done
};

namespace {

const QStringList zeroInformation{"DurationZero", "", "NoteCancelZero"};
const QStringList spanInformation{"DurationSpan", "", "NoteCancelZero"};
// Ticked before either kind of procedure.
const QStringList gasConditions{"FlowRate", "TemperatureValidation", "PressureValidation"};

QString translated(const QString& keyword) { return Language::instance().translate(keyword); }
QString translated(const char* keyword) { return translated(QString::fromLatin1(keyword)); }

}  // namespace

// The table is built on the first call and lasts until the program ends, so the returned reference
// stays valid. It copies the lists above, which must be initialised by then: no panel may be
// created during static initialisation.
const CalibrationProcedure::Procedure& CalibrationProcedure::procedureOf(Kind kind)
{
    // In the order of Kind.
    static const std::array<Procedure, 4> table{{
        {.name = "CO2_zero",
         .groupTitle = "ZERO_GROUP",
         .checklistTitle = "ZEROCHECKLIST",
         .informationTitle = "ZEROPROCEDUREINFORMATION",
         .withMolePercent = false,
         .checklist = QStringList{"ZeroMedium"} + gasConditions,
         .information = zeroInformation,
         .buttonName = "startZeroButton",
         .idleText = "StartZero",
         .busyText = "ZeroingCO2Sensor",
         .doneText = "ZeroedCO2",
         .failedText = "ZeroFailed",
         .command = [](Client& client, double) { return client.zero_CO2_sensor(); },
         .done = Client::CalibrationFlag::CO2Zeroed},
        {.name = "CO2_span",
         .groupTitle = "SPAN_GROUP",
         .checklistTitle = "SPANCHECKLIST",
         .informationTitle = "SPANPROCEDUREINFORMATION",
         .withMolePercent = true,
         .checklist = gasConditions,
         .information = spanInformation,
         .buttonName = "startSpanButton",
         .idleText = "StartSpan",
         .busyText = "SpanningCO2Sensor",
         .doneText = "SpannedCO2",
         .failedText = "SpanFailed",
         .command = [](Client& client, double molePercent) { return client.span_CO2_sensor(molePercent); },
         .done = Client::CalibrationFlag::CO2Spanned},
        {.name = "CH4_zero",
         .groupTitle = "ZEROCH4_GROUP",
         .checklistTitle = "ZEROCHECKLIST",
         .informationTitle = "ZEROPROCEDUREINFORMATION",
         .withMolePercent = false,
         .checklist = QStringList{"CH4ZeroMedium"} + gasConditions,
         .information = zeroInformation,
         .buttonName = "startZeroButton",
         .idleText = "StartZeroCH4",
         .busyText = "ZeroingCH4Sensor",
         .doneText = "ZeroedCH4",
         .failedText = "ZeroFailed",
         .command = [](Client& client, double) { return client.zero_CH4_sensor(); },
         .done = Client::CalibrationFlag::CH4Zeroed},
        {.name = "CH4_span",
         .groupTitle = "SPANCH4_GROUP",
         .checklistTitle = "SPANCHECKLIST",
         .informationTitle = "SPANPROCEDUREINFORMATION",
         .withMolePercent = true,
         .checklist = gasConditions,
         .information = spanInformation,
         .buttonName = "startSpanButton",
         .idleText = "StartSpanCH4",
         .busyText = "SpanningCH4Sensor",
         .doneText = "SpannedCH4",
         .failedText = "SpanFailed",
         .command = [](Client& client, double molePercent) { return client.span_CH4_sensor(molePercent); },
         .done = Client::CalibrationFlag::CH4Spanned},
    }};
    // at() throws for a kind without a row instead of reading past the table. A new kind needs its
    // row at the matching place.
    return table.at(size_t(kind));
}

CalibrationProcedure::CalibrationProcedure(Kind kind, Client& client, QWidget* parent, ProcedureTiming timing)
    : QWidget(parent), kind_(kind), procedure_(procedureOf(kind)), client_(client), timing_(timing)
{
    setObjectName(procedure_.name);
    geometry();
    control();
    appearance();
    update_text();
}

CalibrationProcedure::~CalibrationProcedure() = default;

void CalibrationProcedure::geometry()
{
    group_ = new QGroupBox(this);
    group_->setObjectName("procedureGroup");
    checklistGroup_ = new QGroupBox(group_);
    checklistGroup_->setObjectName("checklistGroup");
    informationGroup_ = new QGroupBox(group_);
    informationGroup_->setObjectName("informationGroup");

    if (procedure_.withMolePercent) {
        molePercentLabel_ = new QLabel(checklistGroup_);
        molePercentLabel_->setObjectName("molePercentLabel");
        // The starting 0 counts as not filled in, so a span cannot start until a concentration is
        // typed.
        molePercentEdit_ = new QLineEdit("0", checklistGroup_);
        molePercentEdit_->setObjectName("molePercentEdit");
        molePercentLabel_->setBuddy(molePercentEdit_);
    }
    for (const QString& keyword : procedure_.checklist) {
        auto* box = new QCheckBox(checklistGroup_);
        box->setObjectName(keyword + "CheckBox");
        // Kept in the order of the keywords, because update_text() pairs boxes and texts by index;
        // the same holds for listLabels_.
        listCheckBox_.push_back(box);
    }
    for (const QString& keyword : procedure_.information) {
        auto* line = new QLabel(informationGroup_);
        line->setObjectName(keyword.isEmpty() ? QStringLiteral("blankLine") : keyword + "Label");
        line->setWordWrap(true);
        listLabels_.push_back(line);
    }
    startButton_ = new SteadyButton(
        {procedure_.idleText, procedure_.busyText, procedure_.doneText, procedure_.failedText, "CheckListNotCompleted"},
        group_);
    startButton_->setObjectName(procedure_.buttonName);

    // One timer serves both locks, and as a member it can be stopped early by checklistChanged().
    lockTimer_ = new QTimer(this);
    lockTimer_->setSingleShot(true);
}

void CalibrationProcedure::control()
{
    connect(startButton_, &QPushButton::clicked, this, &CalibrationProcedure::on_startButton_clicked);
    connect(lockTimer_, &QTimer::timeout, this, &CalibrationProcedure::lockEnded);
    for (QCheckBox* box : listCheckBox_)
        connect(box, &QCheckBox::toggled, this, &CalibrationProcedure::checklistChanged);
    if (molePercentEdit_)
        connect(molePercentEdit_, &QLineEdit::textChanged, this, &CalibrationProcedure::checklistChanged);
}

void CalibrationProcedure::appearance()
{
    // Set on the panel, so the checklist and information boxes look like the outer one.
    setStyleSheet(GroupStyles::titled());
    // Titles and the mol % caption at 11 pt, checklist and information at 9 pt.
    group_->setFont(QFont(Defines::font, 11));
    // Children inherit the group's font until they get their own, so the list lines and the button
    // are set one by one.
    const QFont small(Defines::font, 9);
    for (QCheckBox* box : listCheckBox_)
        box->setFont(small);
    for (QLabel* line : listLabels_)
        line->setFont(small);
    startButton_->setFont(QFont(Defines::font));
    startButton_->setStyleSheet(ButtonStyles::action());

    auto* checklist = new QVBoxLayout(checklistGroup_);
    if (molePercentEdit_) {
        checklist->addWidget(molePercentLabel_);
        checklist->addWidget(molePercentEdit_);
    }
    for (QCheckBox* box : listCheckBox_)
        checklist->addWidget(box);
    checklist->addStretch(1);
    auto* information = new QVBoxLayout(informationGroup_);
    for (QLabel* line : listLabels_)
        information->addWidget(line);
    information->addStretch(1);

    auto* grid = new QGridLayout(group_);
    // The empty labels keep a line of space above and below the two boxes, which take four of the
    // eight columns each.
    grid->addWidget(new QLabel(group_), 0, 0, 1, 8);
    grid->addWidget(checklistGroup_, 1, 0, 1, 4);
    grid->addWidget(informationGroup_, 1, 4, 1, 4);
    grid->addWidget(new QLabel(group_), 2, 0, 1, 8);
    grid->addWidget(startButton_, 3, 7);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group_);
}

void CalibrationProcedure::update_text()
{
    group_->setTitle(translated(procedure_.groupTitle));
    checklistGroup_->setTitle(translated(procedure_.checklistTitle));
    informationGroup_->setTitle(translated(procedure_.informationTitle));
    if (molePercentLabel_) {
        molePercentLabel_->setText(translated("SpanMolePercent"));
        molePercentEdit_->setAccessibleName(molePercentLabel_->text());
    }
    for (size_t i = 0; i < listCheckBox_.size(); ++i)
        listCheckBox_[i]->setText(translated(procedure_.checklist[qsizetype(i)]));
    for (size_t i = 0; i < listLabels_.size(); ++i) {
        const QString& keyword = procedure_.information[qsizetype(i)];
        listLabels_[i]->setText(keyword.isEmpty() ? QString() : translated(keyword));
    }
    // A result belongs to the language it was shown in; a lock keeps running in the new one.
    outcome_ = Outcome::Idle;
    // The outcome is reset even under a lock: after a refused press lockEnded() then shows the
    // idle text, while a running procedure gets its new outcome from ReflectButton().
    if (lock_ == Lock::None)
        showOutcome();
    else
        showLockText();
}

// Gives no value for a zero procedure as well as for unusable text, so callers check
// withMolePercent before calling it an error.
std::optional<double> CalibrationProcedure::molePercent() const
{
    if (!molePercentEdit_)
        return std::nullopt;
    bool ok = false;
    const double value = molePercentEdit_->text().trimmed().toDouble(&ok);
    // The device takes the value as a single-precision real.
    if (!ok || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return std::nullopt;
    return value;
}

bool CalibrationProcedure::allChecked() const
{
    if (procedure_.withMolePercent) {
        const auto value = molePercent();
        // Zero is a readable number, so it is refused here without the error message that
        // unreadable text gets.
        if (!value || *value == 0)
            return false;
    }
    for (const QCheckBox* box : listCheckBox_)
        if (!box->isChecked())
            return false;
    return true;
}

void CalibrationProcedure::on_startButton_clicked()
{
    // A second run during the wait would overwrite commandSent_ and flagBeforeCommand_, from which
    // ReflectButton() judges the first.
    if (lock_ != Lock::None)
        return;
    // No return is needed here: allChecked() fails for the same reason, so the press ends in the
    // refusal below.
    if (procedure_.withMolePercent && !molePercent())
        custom_print(translated("ErrMolePercent"));
    if (!allChecked()) {
        // The concentration comes first in the list, and no tick makes up for it.
        const auto gas = molePercent();
        // Set before lockButton(), which shows it at once. It is stored as a keyword so that
        // showLockText() can translate it again after a language change.
        refusal_ = procedure_.withMolePercent && (!gas || *gas == 0) ? "MolePercentMissing" : "CheckListNotCompleted";
        lockButton(Lock::Refused);
        lockTimer_->start(timing_.refusedLock);
        return;
    }
    // For a span allChecked() has ensured a value other than 0; for a zero procedure the 0 is a
    // filler the command ignores.
    const double gas = molePercent().value_or(0);
    // Locked before the command: it holds the GUI thread for over a second in a span, and the
    // busy text is painted at once so the user sees why the window does not respond.
    lockButton(Lock::Busy);
    startButton_->repaint();
    // Must be read before the command goes out: ReflectButton() uses it to tell a flag that was
    // already set from one this run produced.
    flagBeforeCommand_ = client_.calibration_flag(procedure_.done);
    // Stays at this value when the command throws, so a lost link counts as not sent and shows as
    // a failure after the delay.
    CommandResult result = CommandResult::NotConnected;
    try {
        const BusyCursor busy;
        result = procedure_.command(client_, gas);
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
    }
    commandSent_ = result == CommandResult::Sent;
    // The device gets the full delay after the command, not after the press.
    lockTimer_->start(timing_.resultDelay);
}

void CalibrationProcedure::lockButton(Lock lock)
{
    // Set first, since showLockText() chooses the text by it.
    lock_ = lock;
    startButton_->setEnabled(false);
    startButton_->setStyleSheet(ButtonStyles::grey());
    showLockText();
}

void CalibrationProcedure::showLockText()
{
    startButton_->setText(translated(lock_ == Lock::Busy ? procedure_.busyText : refusal_));
}

// Sets text and look but does not enable the button; lockEnded() and ReflectButton() do that
// themselves.
void CalibrationProcedure::showOutcome()
{
    switch (outcome_) {
    case Outcome::Idle:
        startButton_->setText(translated(procedure_.idleText));
        startButton_->setStyleSheet(ButtonStyles::action());
        break;
    case Outcome::Done:
        startButton_->setText(translated(procedure_.doneText));
        startButton_->setStyleSheet(ButtonStyles::action());
        break;
    case Outcome::Failed:
        startButton_->setText(translated(procedure_.failedText));
        startButton_->setStyleSheet(ButtonStyles::failure());
        break;
    }
}

// Reached from the timer, or directly from checklistChanged() when the list is completed during a
// refusal. The reason is copied before lock_ is cleared, because it decides what follows.
void CalibrationProcedure::lockEnded()
{
    const Lock ended = lock_;
    lock_ = Lock::None;
    if (ended == Lock::Busy) {
        ReflectButton();
        return;
    }
    // Back to what the button showed before the refused press, in its own look.
    startButton_->setEnabled(true);
    showOutcome();
    // Disabling the button took the keyboard focus from it; this gives it back.
    startButton_->setFocus();
}

void CalibrationProcedure::checklistChanged()
{
    // The reminder has done its work once the list is complete: the next press must start.
    if (lock_ != Lock::Refused || !allChecked())
        return;
    // Left running, the timer would call lockEnded() a second time for a lock that is already
    // over.
    lockTimer_->stop();
    lockEnded();
}

// Ends a busy lock, after the delay that follows the command. An example: the flag is set from an
// earlier run but the new command was refused, so commandSent_ is false and the outcome is Failed.
void CalibrationProcedure::ReflectButton()
{
    startButton_->setEnabled(true);
    // Done when the device took every write and reports the procedure done after the wait; a
    // refused or unsent command is a failure whatever the flag says.
    const bool flagSet = client_.calibration_flag(procedure_.done);
    outcome_ = commandSent_ && flagSet ? Outcome::Done : Outcome::Failed;
    showOutcome();
    // Both gases share one failure text per kind of procedure, so the group title is what tells
    // the messages apart.
    const QString title = translated(procedure_.groupTitle) + ": ";
    // Takes the text from the button, so it has to follow showOutcome(); before that the button
    // still carries the busy text.
    custom_print(title + startButton_->text());
    // A sensor may keep the flag of an earlier run set through a new one: never seen clear since
    // the command, the flag cannot tell this run's result from the earlier one's.
    if (outcome_ == Outcome::Done && flagBeforeCommand_ && !client_.calibration_done(procedure_.done))
        custom_print(title + translated("WarnCalibrationFlagKept"));
    startButton_->setFocus();
}
