/*
 * Builds a row of two drop-downs and two number fields and turns what happens in them into
 * signals, without acting on them itself. The number fields start hidden and disabled;
 * showMinMax() and setAnalogMinMaxEnabled() change that from outside, and customBounds(),
 * minEditable() and maxEditable() read the answer back from the widgets, so there is no separate
 * state to keep in step. geometry() must run first, since control() and appearance() use the
 * fields it creates.
 */
#include "AnalogOutput.h"

#include "Defines.h"
#include "DropDownLabel.h"
#include "FieldLayout.h"
#include "Language.h"
#include "LineLabel.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <array>

namespace {
QString translated(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }

// The validator limits typing alone: text set through setMin() or setMax() is not held to it, so a
// negative bound can still be shown.
QDoubleValidator* boundValidator(QObject* parent)
{
    auto* validator = new QDoubleValidator(0, 1000000, 5, parent);
    // The default notation would also accept an exponent, such as 1e5.
    validator->setNotation(QDoubleValidator::StandardNotation);
    // The device and the log write a point; so must the user, whatever the PC's language.
    validator->setLocale(QLocale::c());
    return validator;
}

void retitle(DropDownLabel* field, const QString& title)
{
    field->label->setText(title);
    field->dropDown->setAccessibleDescription(title);
}
}  // namespace

AnalogOutput::AnalogOutput(FormController* form, QWidget* parent) : QWidget(parent), form_(form)
{
    setObjectName("analogOutput");
    geometry();
    control();
    appearance();
}

void AnalogOutput::geometry()
{
    analogOutputDropDown =
        new DropDownLabel(translated("4-20mAOutputParameter"), {}, this, false, true, "InfoAnalogParameter");
    analogOutputDropDown->setObjectName("analogOutputDropDown");
    fillParameters();
    analogCheckDropDown =
        new DropDownLabel(translated("4-20mAOutputRange"), {}, this, false, true, "InfoAnalogRangeInfo");
    analogCheckDropDown->setObjectName("analogCheckDropDown");
    // Filled before control() connects the list, so the first entry becoming current emits no
    // rangeChanged().
    fillRanges();
    analogMin = new LineLabel(translated("4mA"), "30", false, form_, false, true, "InfoAnalogMin");
    analogMin->setObjectName("analogMin");
    analogMax = new LineLabel(translated("20mA"), "60", false, form_, false, true, "InfoAnalogMax");
    analogMax->setObjectName("analogMax");
    for (LineLabel* field : {analogMin, analogMax}) {
        field->lineEdit->setValidator(boundValidator(field->lineEdit));
        // The longest bound the device takes: a sign, seven digits and five decimals.
        FieldLayout::reserveText(field->lineEdit, "-1000000.00000");
        field->hide();
        field->setEnabled(false);
    }
}

void AnalogOutput::control()
{
    // activated fires for a user's pick, even of the entry already chosen, and not for a change by
    // code, so showParameter() does not look like a choice.
    connect(analogOutputDropDown->dropDown, &QComboBox::activated, this, &AnalogOutput::parameterChosen);
    connect(analogCheckDropDown->dropDown, &QComboBox::activated, this, &AnalogOutput::rangeChosen);
    // currentIndexChanged fires for changes by code too; a user's pick of the other range
    // therefore emits both rangeChanged() and rangeChosen().
    connect(analogCheckDropDown->dropDown, &QComboBox::currentIndexChanged, this, &AnalogOutput::rangeChanged);
    // textEdited skips text set by code, so setMin() and setMax() do not count as typing.
    connect(analogMin->lineEdit, &QLineEdit::textEdited, this, &AnalogOutput::minEdited);
    connect(analogMax->lineEdit, &QLineEdit::textEdited, this, &AnalogOutput::maxEdited);
}

void AnalogOutput::appearance()
{
    auto* group = new QGroupBox(this);
    group->setObjectName("group");
    group->setStyleSheet("QGroupBox { border: 0.5px solid grey; }");
    auto* grid = new QGridLayout(group);
    grid->setSpacing(3);
    const std::array<QWidget*, 4> cells{analogOutputDropDown, analogCheckDropDown, analogMin, analogMax};
    for (int column = 0; column < int(cells.size()); ++column) {
        grid->addWidget(cells[size_t(column)], 0, column);
        grid->setColumnStretch(column, 1);
    }
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
}

void AnalogOutput::fillParameters()
{
    analogOutputDropDown->dropDown->clear();
    analogOutputDropDown->dropDown->addItems(Language::instance().translate(Defines::analogOutputValues));
}

// The order of the entries fixes the meaning of range(): 0 is the default, 1 manual.
void AnalogOutput::fillRanges()
{
    analogCheckDropDown->dropDown->clear();
    analogCheckDropDown->dropDown->addItems({translated("Default"), translated("Manual")});
}

void AnalogOutput::update_text()
{
    // The same parameter and range stay chosen: a refreshed block must still show the device's.
    const int parameter = analogOutputDropDown->dropDown->currentIndex();
    // Read before the refill: clear() drops the index to -1 and addItems() makes the first entry
    // current, so a manual range (1) would come back as the default (0).
    const int range = analogCheckDropDown->dropDown->currentIndex();
    {
        // Refilling is not a choice of the user's: the fields keep their state.
        const QSignalBlocker blocker(analogCheckDropDown->dropDown);
        fillRanges();
        analogCheckDropDown->dropDown->setCurrentIndex(range);
    }
    // This list needs no blocker for the block's own signals, as they hang on activated alone.
    fillParameters();
    analogOutputDropDown->dropDown->setCurrentIndex(parameter);
    retitle(analogOutputDropDown, translated("4-20mAOutputParameter"));
    retitle(analogCheckDropDown, translated("4-20mAOutputRange"));
    analogMin->label->setText(translated("4mA"));
    analogMax->label->setText(translated("20mA"));
}

int AnalogOutput::parameter() const { return analogOutputDropDown->dropDown->currentIndex(); }

// An index outside the list leaves no entry chosen, and parameter() then returns -1.
void AnalogOutput::showParameter(int index) { analogOutputDropDown->dropDown->setCurrentIndex(index); }

int AnalogOutput::range() const { return analogCheckDropDown->dropDown->currentIndex(); }

QString AnalogOutput::min() const { return analogMin->lineEdit->text(); }

QString AnalogOutput::max() const { return analogMax->lineEdit->text(); }

void AnalogOutput::setMin(const QString& text) { analogMin->lineEdit->setText(text); }

void AnalogOutput::setMax(const QString& text) { analogMax->lineEdit->setText(text); }

// isEnabled() also counts the parents, so this is false while the whole form is disabled.
// isHidden() reads the field's own flag and does not depend on the window being on screen.
bool AnalogOutput::minEditable() const { return analogMin->isEnabled() && !analogMin->isHidden(); }

bool AnalogOutput::maxEditable() const { return analogMax->isEnabled() && !analogMax->isHidden(); }

QWidget* AnalogOutput::parameterField() const { return analogOutputDropDown; }

QWidget* AnalogOutput::minField() const { return analogMin; }

QWidget* AnalogOutput::maxField() const { return analogMax; }

// Enabled state is judged up to this block alone: in a disabled form a manual range still gives
// true here while minEditable() gives false.
bool AnalogOutput::customBounds() const { return !analogMin->isHidden() && analogMin->isEnabledTo(this); }

void AnalogOutput::setAbleButton(bool enable)
{
    if (form_)
        form_->setAbleButton(enable);
}

// Both fields change together here and in showMinMax(), which is why customBounds() can ask the 4
// mA field alone.
void AnalogOutput::setAnalogMinMaxEnabled(bool enabled)
{
    analogMin->setEnabled(enabled);
    analogMax->setEnabled(enabled);
}

void AnalogOutput::showMinMax(bool shown)
{
    analogMin->setVisible(shown);
    analogMax->setVisible(shown);
}
