#include "NRadioButtons.h"

#include "Defines.h"
#include "FieldLayout.h"
#include "FormController.h"
#include "InfoLabel.h"
#include "Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// The entry that switches the average on; its count is what the device averages over.
constexpr int activeEntry = 1;
}  // namespace

NRadioButtons::NRadioButtons(const QString& title, const QStringList& entries, const QString& info_text,
                             FormController* controller, QLineEdit* countField, QWidget* parent)
    : QWidget(parent), title_(title), entries_(entries), info_text_(info_text), controller_(controller),
      countField_(countField)
{
    geometry();
    control();
    appearance();
    update_text();
}

void NRadioButtons::geometry()
{
    titleLabel = new QLabel(this);
    titleLabel->setObjectName("titleLabel");
    info_label = new InfoLabel(info_text_, {}, this);
    for (const QString& entry : entries_) {
        auto* button = new QRadioButton(this);
        button->setObjectName(entry);
        radioButtons.append(button);
    }
}

void NRadioButtons::control()
{
    for (QRadioButton* button : radioButtons) {
        connect(button, &QRadioButton::toggled, this, &NRadioButtons::buttonToggled);
        connect(button, &QRadioButton::clicked, this, &NRadioButtons::userChanged);
    }
}

void NRadioButtons::appearance()
{
    QFont font = titleLabel->font();
    font.setFamily(Defines::font);
    font.setPointSize(8);
    titleLabel->setFont(font);
    setStyleSheet(QString("QRadioButton::indicator:checked { background-color: %1; border: 3px solid black; "
                          "border-radius: 7px; width: 8px; height: 8px; }")
                      .arg(Defines::colors[1]));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(titleLabel);
    row->addWidget(info_label);
    for (QRadioButton* button : radioButtons) {
        FieldLayout::applyFont(button);
        row->addWidget(button);
    }
    row->addStretch();
}

void NRadioButtons::update_text()
{
    const Language& language = Language::instance();
    titleLabel->setText(language.translate(title_) + ":");
    for (int i = 0; i < radioButtons.size(); ++i)
        radioButtons[i]->setText(language.translate(entries_[i]));
}

int NRadioButtons::checkedIndex() const
{
    for (int i = 0; i < radioButtons.size(); ++i)
        if (radioButtons[i]->isChecked())
            return i;
    return -1;
}

void NRadioButtons::buttonToggled()
{
    if (controller_)
        controller_->setAbleButton(true);
    // Decided by the checked entry rather than by the text of the button that changed: the same
    // result after every change, whatever order the two buttons report in.
    if (countField_)
        countField_->setEnabled(checkedIndex() == activeEntry);
}
