#include "RadioSetup.h"

#include "FieldLayout.h"
#include "Language.h"
#include "NRadioButtons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

RadioSetup::RadioSetup(const QString& title, const QString& info_text, FormController* controller, QWidget* parent)
    : QWidget(parent), title_(title)
{
    averageNumberText = new QLineEdit("60", this);
    averageNumberText->setObjectName("averageNumberText");
    averageNumberText->setValidator(new QIntValidator(0, 10000, averageNumberText));
    averageNumberText->setEnabled(false);
    averageRadioButtons =
        new NRadioButtons(title, {"InactiveNoMA", "ActiveMA"}, info_text, controller, averageNumberText, this);
    averageRadioButtons->setObjectName("averageRadioButtons");
    averageRadioButtons->radioButtons.first()->setChecked(true);
    // The count has no title of its own: it is found by the group's.
    averageRadioButtons->titleLabel->setBuddy(averageNumberText);
    FieldLayout::applyFont(averageNumberText);
    // The device may report any count its register holds, wider than the form's own limit.
    FieldLayout::reserveText(averageNumberText, QString::number(std::numeric_limits<quint16>::max()));
    averageNumberText->setMaximumWidth(averageNumberText->minimumWidth());

    auto* group = new QGroupBox(this);
    group->setObjectName("group");
    group->setStyleSheet("QGroupBox { border: 0.5px solid grey; }");
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(5, 0, 5, 0);
    row->addWidget(averageRadioButtons);
    row->addWidget(averageNumberText);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
    connect(averageRadioButtons, &NRadioButtons::userChanged, this, &RadioSetup::userChanged);
    connect(averageNumberText, &QLineEdit::textEdited, this, &RadioSetup::countEdited);
    update_text();
}

void RadioSetup::update_text()
{
    averageRadioButtons->update_text();
    averageNumberText->setAccessibleName(Language::instance().translate(title_));
}

int RadioSetup::checkedIndex() const { return averageRadioButtons->checkedIndex(); }

void RadioSetup::check(int index) { averageRadioButtons->radioButtons[index]->setChecked(true); }

QString RadioSetup::count() const { return averageNumberText->text(); }

void RadioSetup::setCount(const QString& count) { averageNumberText->setText(count); }

bool RadioSetup::countEditable() const { return averageNumberText->isEnabled() && !averageNumberText->isHidden(); }
