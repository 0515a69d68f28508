/*
 * Runs a timed validation of the device from a page with a checklist, a file choice and a progress
 * bar. Starting a run sets aside the client's logging settings, switches the device's validation
 * output on and hands the timing to the LiveSession, whose percentages come back to signal_accept;
 * that starts the recording once the settling time is over and ends the run at 100. A finished
 * run, a logout and a closing window all go through end_run, which needs the values stored at the
 * start to put the earlier logging back. The flag isValidationRunning guards these paths, so a
 * late count or a second stop does nothing. The page also holds the calibration procedure windows.
 */
#include "Validation.h"

#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "ConnectionFrame.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LiveSession.h"
#include "Logos.h"
#include "PlaceholderText.h"
#include "RenderedImage.h"
#include "SteadyButton.h"
#include "sleep_x_msec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The order matters: the start of a run takes index 0 of the drop-down as the comma format and any
// other index as not comma.
const QStringList formatKeys = {"SeparatorComma", "SeparatorSemiColon"};

QString translated(const QString& keyword) { return Language::instance().translate(keyword); }
QString translated(const char* keyword) { return translated(QString::fromLatin1(keyword)); }

}  // namespace

Validation::Validation(Client& client, ConnectionFrame& connectionFrame, LiveSession& session, QWidget* parent,
                       ValidationTiming timing)
    : QWidget(parent), client_(client), session_(session), timing_(timing),
      chooseFile_([](QWidget* parentWidget, const QString& caption, const QString& startPath) {
          // A cancelled dialog returns an empty string, which on_startValidationButton_clicked
          // takes as a decision not to start.
          return QFileDialog::getSaveFileName(parentWidget, caption, startPath, QStringLiteral("*.csv"));
      })
{
    setObjectName("validationPage");
    // These two values are read again at each start, so what a run restores is the state just
    // before it and not the state at construction.
    saved_log_format = client_.get_log_format();
    saved_granularity = client_.get_log_granularity();
    // geometry creates the widgets that the next three calls use, so it must come first.
    geometry();
    control();
    appearance();
    update_text();
    loginInfoLabel_->setText(translated("InfoNotLogin"));
    connect(&connectionFrame, &ConnectionFrame::loginInfoSignal, this, &Validation::updateLoginInfo);
    // The session reports other procedures through the same signal, so their percentages are
    // filtered out here; otherwise they would move this bar and could end a run.
    connect(&session_, &LiveSession::progressed, this, [this](LiveSession::Procedure procedure, int percent) {
        if (procedure == LiveSession::Procedure::Validation)
            signal_accept(percent);
    });
    // Direct: the run must end before the logout goes on and closes the link.
    connect(&connectionFrame, &ConnectionFrame::sessionEnding, this, &Validation::end_for_logout, Qt::DirectConnection);
    // A run ended by a lost link could not switch the device's validation output off: the next
    // login does it, before the device's normal values are logged again.
    connect(&connectionFrame, &ConnectionFrame::loginInfoSignalTabs, this, [this](int, bool logged_in) {
        // A login in the middle of a run leaves the output on, because the run still needs it. If
        // this attempt fails too, stop_output keeps the flag set and the next login tries again.
        if (logged_in && outputOffOwed_ && !isValidationRunning)
            stop_output();
    });
}

// A count still queued for this page is dropped with it; the session, which may be gone already
// when the window closes, ends the count itself.
Validation::~Validation() = default;

void Validation::geometry()
{
    const Logos& logos = Logos::instance();
    loginInfoLabel_ = new QLabel(this);
    loginInfoLabel_->setObjectName("loginInfoLabel");
    logoLabel_ = new QLabel(this);
    logoLabel_->setPixmap(RenderedImage::headerPixmap(logos.short_company_logo));
    devicePictureLabel_ = new QLabel(this);
    devicePictureLabel_->setPixmap(RenderedImage::headerPixmap(logos.device_picture));

    group_ = new QGroupBox(this);
    group_->setObjectName("validationGroup");
    checklistGroup_ = new QGroupBox(group_);
    checklistGroup_->setObjectName("validationChecklistGroup");
    informationGroup_ = new QGroupBox(group_);
    informationGroup_->setObjectName("validationInformationGroup");
    // One box per keyword, in the order of textCheckBox; update_text pairs the two lists by index,
    // so they must stay the same length and order.
    for (const QString& keyword : textCheckBox) {
        auto* box = new QCheckBox(checklistGroup_);
        box->setObjectName(keyword + "CheckBox");
        listCheckBox.push_back(box);
    }
    // An empty keyword stands for a blank spacing line. It still gets a label, so that listLabels
    // keeps the same indexes as infoBox.
    for (const QString& keyword : infoBox) {
        auto* line = new QLabel(informationGroup_);
        line->setObjectName(keyword.isEmpty() ? QStringLiteral("blankLine") : keyword + "Label");
        line->setWordWrap(true);
        listLabels.push_back(line);
    }
    // Created without a parent; it gets one when appearance adds it to the layout of group_.
    formatDropDownLabel_ = new DropDownLabel(translated("LoggingFormat"), Language::instance().translate(formatKeys),
                                             nullptr, false, true, "InfoLoggingPopup");
    formatDropDownLabel_->setObjectName("validationFormatDropDownLabel");
    formatDropDownLabel_->dropDown->setObjectName("validationFormatDropDown");
    progressBar_ = new QProgressBar(group_);
    progressBar_->setObjectName("validationProgressBar");
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    startValidationButton_ =
        new SteadyButton({"StartValidation", "ValidationRunning", "CheckListNotCompleted"}, group_);
    startValidationButton_->setObjectName("startValidationButton");
    resultLabel_ = new QLabel(group_);
    resultLabel_->setObjectName("validationResultLabel");
    resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    for (CalibrationProcedure::Kind kind : CalibrationProcedure::kinds)
        procedures.push_back(new CalibrationProcedure(kind, client_, this, timing_.procedures));
}

void Validation::control()
{
    connect(startValidationButton_, &QPushButton::clicked, this, &Validation::on_startValidationButton_clicked);
}

void Validation::appearance()
{
    const QFont small(Defines::font, 9);
    setStyleSheet(GroupStyles::titled());
    group_->setFont(QFont(Defines::font, 11));
    for (QCheckBox* box : listCheckBox)
        box->setFont(small);
    for (QLabel* line : listLabels)
        line->setFont(small);
    formatDropDownLabel_->setFont(small);
    resultLabel_->setFont(small);
    resultLabel_->setAlignment(Qt::AlignCenter);
    startValidationButton_->setFont(QFont(Defines::font));
    startValidationButton_->setStyleSheet(ButtonStyles::action());

    auto* checklist = new QVBoxLayout(checklistGroup_);
    for (QCheckBox* box : listCheckBox)
        checklist->addWidget(box);
    checklist->addStretch(1);
    auto* information = new QVBoxLayout(informationGroup_);
    for (QLabel* line : listLabels)
        information->addWidget(line);
    information->addStretch(1);

    // The group uses eight columns: checklist and information take four each, and the progress bar
    // takes seven, leaving the last one to the start button.
    auto* inner = new QGridLayout(group_);
    inner->addWidget(new QLabel(group_), 0, 0, 1, 8);
    inner->addWidget(checklistGroup_, 1, 0, 1, 4);
    inner->addWidget(informationGroup_, 1, 4, 1, 4);
    inner->addWidget(formatDropDownLabel_, 2, 0, 1, 8);
    inner->addWidget(progressBar_, 3, 0, 1, 7);
    inner->addWidget(startValidationButton_, 3, 7);
    inner->addWidget(resultLabel_, 4, 0, 1, 8);

    auto* header = new QHBoxLayout;
    header->addWidget(logoLabel_);
    header->addStretch();
    header->addWidget(loginInfoLabel_);
    header->addStretch();
    header->addWidget(devicePictureLabel_);

    auto* grid = new QGridLayout(this);
    grid->addLayout(header, 0, 0);
    grid->addWidget(new QLabel(this), 1, 0);
    grid->addWidget(group_, 2, 0);
    // Blank lines only between the windows: a label laid over a window would take its clicks.
    const int rows[] = {4, 6, 9, 11};
    for (int row : {3, 5, 7, 8, 10, 12})
        grid->addWidget(new QLabel(this), row, 0);
    // Window i goes to rows[i], for example the first to row 4 and the fourth to row 11. As rows
    // has four entries, CalibrationProcedure::kinds may not hold more than four unless rows grows
    // with it.
    for (size_t i = 0; i < procedures.size(); ++i)
        grid->addWidget(procedures[i], rows[i], 0);
    grid->setRowStretch(8, 1);
}

// The old items are cleared first, as addItems would append the new translations to them.
void Validation::fillFormatItems()
{
    formatDropDownLabel_->dropDown->clear();
    formatDropDownLabel_->dropDown->addItems(Language::instance().translate(formatKeys));
}

void Validation::update_text()
{
    group_->setTitle(translated("VALIDATIONCHECKLIST"));
    checklistGroup_->setTitle(translated("VALIDATIONCHECKLIST"));
    informationGroup_->setTitle(translated("VALIDATIONPROCEDUREINFORMATION"));
    for (size_t i = 0; i < listCheckBox.size(); ++i)
        listCheckBox[i]->setText(translated(textCheckBox[qsizetype(i)]));
    for (size_t i = 0; i < listLabels.size(); ++i) {
        const QString& keyword = infoBox[qsizetype(i)];
        listLabels[i]->setText(keyword.isEmpty() ? QString() : translated(keyword));
    }
    formatDropDownLabel_->label->setText(translated("LoggingFormat"));
    fillFormatItems();
    // A running validation keeps telling so; only an idle button offers the start.
    startValidationButton_->setText(translated(isValidationRunning ? "ValidationRunning" : "StartValidation"));
    for (CalibrationProcedure* procedure : procedures)
        procedure->update_text();
}

void Validation::updateLoginInfo(const QString& text) { loginInfoLabel_->setText(text); }

// The pages are kept only for closeEvent, which closes them together with this one.
void Validation::set_windows_instances(QWidget* menu, QWidget* loginpage, QWidget* outputNumerical, QWidget* infopage)
{
    menu_ = menu;
    loginpage_ = loginpage;
    outputNumerical_ = outputNumerical;
    infopage_ = infopage;
}

bool Validation::allChecked() const
{
    for (const QCheckBox* box : listCheckBox)
        if (!box->isChecked())
            return false;
    return true;
}

// Starts a run in a fixed order: check, choose the file, store the client's logging state, then
// change it. Both refusals come before the first change to the client, so they have nothing to
// undo.
void Validation::on_startValidationButton_clicked()
{
    // The button is disabled while a run lasts; this holds for a call from elsewhere too.
    if (isValidationRunning)
        return;
    if (!allChecked()) {
        sleep_x_msec(startValidationButton_, int(timing_.refusedLock.count()), translated("CheckListNotCompleted"), {},
                     false, true);
        return;
    }
    // The previous choice serves as both the caption and the starting path of the dialog.
    validationFile = chooseFile_(this, validationFile, validationFile);
    if (validationFile.isEmpty())
        return;

    // Both must be read before logging is switched off and the file name replaced; later they
    // would describe the run itself, and restore_logging would not resume the earlier recording.
    logFile = client_.get_log_file_name();
    wasLogging = client_.get_is_logging();
    // Until the sensor has settled nothing is recorded, neither into the validation file nor into
    // a recording that was running: that one would otherwise take validation rows.
    client_.set_is_logging(false);

    checklistGroup_->setEnabled(false);
    startValidationButton_->setText(translated("ValidationRunning"));
    startValidationButton_->setEnabled(false);
    startValidationButton_->setStyleSheet(ButtonStyles::grey());
    formatDropDownLabel_->setEnabled(false);
    recording = false;

    start_output();
    client_.set_validation_running(true);

    comma_period = formatDropDownLabel_->dropDown->currentIndex() == 0;
    // Stored before the next line overrides it with the format chosen for this run.
    saved_log_format = client_.get_log_format();
    client_.set_log_format(comma_period);
    saved_granularity = client_.get_log_granularity();

    try {
        client_.boost();
    } catch (const ConnectionError& lost) {
        // The polling thread ends the login on the same lost link; the run goes on regardless.
        custom_print(QString::fromUtf8(lost.what()));
    }
    emit validationSignal(false);
    resultLabel_->clear();
    client_.set_log_granularity(1);
    // Must be set before the progress starts, because signal_accept drops every count while it is
    // false.
    isValidationRunning = true;
    // Logging is off at this point, so changing the name writes nothing; rows go to the file only
    // after signal_accept switches logging on.
    client_.set_log_file_name(validationFile);

    session_.startProgress(LiveSession::Procedure::Validation, timing_.duration, timing_.progressPeriod);
    custom_print(PlaceholderText::fill(translated("InfoValidationStarted"), {validationFile}));
}

// Takes the percentage of the run's duration that has passed, and turns it into the bar's
// position, the start of the recording or the end of the run.
void Validation::signal_accept(int progress)
{
    // A count still queued from a run that the close has ended.
    if (!isValidationRunning)
        return;
    progressBar_->setValue(progress);
    // The value is read back from the bar, which ignores numbers outside 0 to 100, so only an
    // exact 100 ends the run.
    if (progressBar_->value() == 100) {
        progressBar_->setValue(0);
        stop_validation();
        return;
    }
    // The percentage is converted back into elapsed time. With a duration of 600 and a threshold
    // of 120, 20 percent gives 120, which is not yet above the threshold, and 21 percent gives
    // 126, which starts the recording. The recording flag makes this happen once per run.
    if (!recording && double(timing_.duration) * progress / 100 > timing_.recordingThreshold) {
        recording = true;
        client_.set_is_logging(true);
    }
}

// The client gets its earlier settings back before show_ended emits validationSignal(true), so
// receivers of that signal find the normal state.
void Validation::stop_validation()
{
    end_run();
    show_ended(PlaceholderText::fill(translated("ValidationFinished"), {validationFile}));
}

void Validation::end_for_logout(const QString& reason)
{
    // A logout with an empty reason leaves a run going.
    if (!isValidationRunning || reason.isEmpty())
        return;
    // No count of this run may reach the page once it has ended.
    session_.stopProgress(LiveSession::Procedure::Validation);
    end_run();
    progressBar_->setValue(0);
    show_ended(PlaceholderText::fill(translated("ValidationEndedEarly"), {validationFile}));
}

// The part shared by the three ways a run ends. It touches no widget, so stop_for_close can use it
// alone. Callers check that a run is on, since restore_logging would otherwise write back values
// from an earlier start.
void Validation::end_run()
{
    // Logging first, so no row of the normal value set reaches the validation file.
    client_.set_is_logging(false);
    client_.set_validation_running(false);
    isValidationRunning = false;
    recording = false;
    stop_output();
    // Comes last because it may switch logging on again, which must not happen while the client is
    // still set up for validation.
    restore_logging();
}

void Validation::show_ended(const QString& result)
{
    startValidationButton_->setText(translated("StartValidation"));
    startValidationButton_->setEnabled(true);
    startValidationButton_->setStyleSheet(ButtonStyles::action());
    formatDropDownLabel_->setEnabled(true);
    emit validationSignal(true);
    checklistGroup_->setEnabled(true);
    resultLabel_->setText(result);
    custom_print(result);
}

// Logging is switched on last, and only if it was on before the run, so a resumed recording
// already has its own format, granularity and file name when its first row is written.
void Validation::restore_logging()
{
    client_.set_log_format(saved_log_format);
    client_.set_log_granularity(saved_granularity);
    client_.set_log_file_name(logFile);
    client_.set_is_logging(wasLogging);
}

// A lost link is only printed here, so the run starts all the same.
void Validation::start_output()
{
    try {
        client_.set_validation_output(true);
    } catch (const ConnectionError& lost) {
        custom_print(QString::fromUtf8(lost.what()));
    }
}

// Remembers in outputOffOwed_ whether the device still has to be told: any result other than Sent,
// or a lost link, sets it, and a sent command clears it. The login handler in the constructor acts
// on it.
void Validation::stop_output()
{
    try {
        outputOffOwed_ = client_.set_validation_output(false) != CommandResult::Sent;
    } catch (const ConnectionError& lost) {
        outputOffOwed_ = true;
        custom_print(QString::fromUtf8(lost.what()));
    }
}

// Ends a run without show_ended, so no result is shown and validationSignal is not emitted while
// the window closes.
void Validation::stop_for_close()
{
    if (!isValidationRunning)
        return;
    session_.stopProgress(LiveSession::Procedure::Validation);
    end_run();
}

void Validation::closeEvent(QCloseEvent* event)
{
    // Must precede the disconnect, as end_run still has to send the command that switches the
    // validation output off.
    stop_for_close();
    client_.disconnect();
    // A page already closing ignores the request, so the pages closing each other ends.
    for (const QPointer<QWidget>& page : {menu_, loginpage_, outputNumerical_, infopage_}) {
        // A page that was not set is null and is skipped.
        if (page)
            page->close();
    }
    event->accept();
}
