#include "AnalogCalib.h"

#include "BusyCursor.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "InfoLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "PlaceholderText.h"
#include "SteadyButton.h"
#include "sleep_x_msec.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int highestCode = 4096;

QString translated(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
void print(const char* keyword) { custom_print(translated(keyword)); }

// A DAC code as typed: digits only (nothing else, not even a sign or a blank), or no value.
std::optional<long long> digitsValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // More digits than a long long holds is still a number, just far too large.
    return ok ? value : std::numeric_limits<long long>::max();
}

bool inRange(long long code) { return code >= 0 && code <= highestCode; }

QWidget* under(QWidget* top, QWidget* bottom, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(bottom);
    return cell;
}
}  // namespace

AnalogCalib::AnalogCalib(Client& client, QWidget* parent, std::chrono::milliseconds buttonLock)
    : QWidget(parent), client_(client), buttonLock_(buttonLock)
{
    setObjectName("analogCalib");
    geometry();
    control();
    appearance();
}

void AnalogCalib::geometry()
{
    overrideDACButton = new SteadyButton({"Test4-20mAOutput", "AnalogStopButton", "AnalogStartButton"}, this);
    overrideDACButton->setObjectName("overrideDACButton");
    overrideDACButton->setStyleSheet(ButtonStyles::action());
    dacInfo = new InfoLabel("InfoDAC", {}, this);
    test_DAC = new LineLabel(translated("DACValue"), "800");
    test_DAC->setObjectName("test_DAC");
    test_DAC->lineEdit->setValidator(new QIntValidator(0, 5000, test_DAC->lineEdit));
    test_DAC->setEnabled(false);
    applyDACButton = new SteadyButton({"Apply", "ApplyingValue"}, this);
    applyDACButton->setObjectName("applyDACButton");
    applyDACButton->setStyleSheet(ButtonStyles::grey());
    applyDACButton->setEnabled(false);
    min_DAC = new LineLabel(translated("4mAAdjustment"), "800");
    min_DAC->setObjectName("min_DAC");
    min_DAC->lineEdit->setValidator(new QIntValidator(0, 1000, min_DAC->lineEdit));
    max_DAC = new LineLabel(translated("20mAAdjustment"), "4020");
    max_DAC->setObjectName("max_DAC");
    max_DAC->lineEdit->setValidator(new QIntValidator(0, 5000, max_DAC->lineEdit));
    applyCalibButton = new SteadyButton({"Apply", "ApplyingValues"}, this);
    applyCalibButton->setObjectName("applyCalibButton");
    applyCalibButton->setStyleSheet(ButtonStyles::action());
}

void AnalogCalib::control()
{
    connect(applyCalibButton, &QPushButton::clicked, this, &AnalogCalib::on_CalibButton_clicked);
    connect(applyDACButton, &QPushButton::clicked, this, &AnalogCalib::on_TestButton_clicked);
    connect(overrideDACButton, &QPushButton::clicked, this, &AnalogCalib::on_overrideButton_clicked);
}

void AnalogCalib::appearance()
{
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* infoRow = new QWidget(this);
    auto* infoLayout = new QHBoxLayout(infoRow);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(dacInfo, 0, Qt::AlignRight);
    grid->addWidget(under(infoRow, overrideDACButton, this), 0, 0, 1, 2);
    grid->addWidget(test_DAC, 0, 2, 1, 20);
    grid->addWidget(under(new QLabel(this), applyDACButton, this), 0, 22, 1, 2);
    grid->addWidget(min_DAC, 1, 0, 1, 11);
    grid->addWidget(max_DAC, 1, 11, 1, 11);
    grid->addWidget(under(new QLabel(this), applyCalibButton, this), 1, 22, 1, 2);
    QFont font = applyCalibButton->font();
    font.setFamily(Defines::font);
    for (QPushButton* button : {overrideDACButton, applyDACButton, applyCalibButton})
        button->setFont(font);
}

void AnalogCalib::update_text()
{
    min_DAC->label->setText(translated("4mAAdjustment"));
    max_DAC->label->setText(translated("20mAAdjustment"));
    test_DAC->label->setText(translated("DACValue"));
    // Locked only by its own press: the language changes while the whole page is disabled.
    if (applyCalibButton->isEnabledTo(this))
        applyCalibButton->setText(translated("Apply"));
    if (!testApplyLocked_)
        applyDACButton->setText(translated("Apply"));
    // A running test keeps its stop text: the button must say what pressing it does.
    overrideDACButton->setText(translated(override_DAC ? "Test4-20mAOutput" : "AnalogStopButton"));
}

void AnalogCalib::on_CalibButton_clicked()
{
    // Locked before the checks, whatever they find: one press, one attempt.
    sleep_x_msec(applyCalibButton, int(buttonLock_.count()), translated("ApplyingValues"));
    const auto low = digitsValue(min_DAC->lineEdit->text());
    const auto high = digitsValue(max_DAC->lineEdit->text());
    if (!low || !high) {
        print("ErrAnalogNum");
        return;
    }
    if (!inRange(*high)) {
        print("ErrAnalogMax");
        return;
    }
    if (!inRange(*low)) {
        print("ErrAnalogMin");
        return;
    }
    custom_print(PlaceholderText::fill(translated("InfoAnalog"), {QString::number(*low), QString::number(*high)}));
    try {
        const BusyCursor busy;
        if (client_.set_DAC_calibration(int(*low), int(*high)) == CommandResult::Sent)
            print("InfoDACCalibrationDone");
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
    }
}

std::optional<int> AnalogCalib::testCode() const
{
    const auto code = digitsValue(test_DAC->lineEdit->text());
    if (!code) {
        print("ErrAnalogSingleNum");
        return std::nullopt;
    }
    if (!inRange(*code)) {
        print("ErrAnalogRange");
        return std::nullopt;
    }
    return int(*code);
}

void AnalogCalib::on_TestButton_clicked()
{
    // Locked like the other buttons, but at the end it follows the test rather than coming back
    // usable: a test stopped meanwhile must not leave a button that starts it again.
    testApplyLocked_ = true;
    applyDACButton->setEnabled(false);
    applyDACButton->setText(translated("ApplyingValue"));
    QTimer::singleShot(buttonLock_, this, [this] {
        applyDACButton->setText(translated("Apply"));
        followTestState();
    });
    const auto code = testCode();
    if (!code)
        return;
    custom_print(PlaceholderText::fill(translated("InfoAnalogSingle"), {QString::number(*code)}));
    try {
        const BusyCursor busy;
        if (client_.set_DAC_test_code(*code, true) == CommandResult::Sent)
            drivenCode_ = *code;
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
    }
}

void AnalogCalib::on_overrideButton_clicked()
{
    if (!client_.connected()) {
        // Nothing can reach the device: the panel stops showing a test it can no longer control.
        override_DAC = true;
        showTestState();
        return;
    }
    if (override_DAC) {
        const auto code = testCode();
        if (!code)
            return;
        // Shown running only once the device took the command.
        if (sendTestCode(*code, true)) {
            override_DAC = false;
            drivenCode_ = *code;
        } else {
            print("ErrAnalogTestNotStarted");
        }
        showTestState();
        return;
    }
    // Stopping must not fail on the field: an unusable text stops with the code driven.
    const auto value = digitsValue(test_DAC->lineEdit->text());
    const int code = value && inRange(*value) ? int(*value) : drivenCode_.value_or(0);
    if (sendTestCode(code, false) || !client_.connected())
        override_DAC = true;  // stopped, or the link is gone and with it the panel's control
    else
        print("ErrAnalogTestNotStopped");
    showTestState();
}

bool AnalogCalib::sendTestCode(int code, bool enable)
{
    try {
        const BusyCursor busy;
        return client_.set_DAC_test_code(code, enable) == CommandResult::Sent;
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
        return false;
    }
}

void AnalogCalib::stop_for_close()
{
    if (override_DAC || !client_.connected())
        return;
    if (sendTestCode(drivenCode_.value_or(0), false))
        override_DAC = true;
    else
        print("ErrAnalogTestNotStopped");
}

void AnalogCalib::showTestState()
{
    const bool running = !override_DAC;
    overrideDACButton->setText(translated(running ? "AnalogStopButton" : "AnalogStartButton"));
    test_DAC->setEnabled(running);
    if (testApplyLocked_)
        return;  // the end of the lock decides
    applyDACButton->setEnabled(running);
    applyDACButton->setStyleSheet(running ? ButtonStyles::action() : ButtonStyles::grey());
}

void AnalogCalib::followTestState()
{
    testApplyLocked_ = false;
    showTestState();
}
