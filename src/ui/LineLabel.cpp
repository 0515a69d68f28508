/*
 * Puts a title, an edit line and optionally an information icon and a footer into one widget. The
 * constructor creates the children, connects the line's signal and then lays them out, in that
 * order because the later steps use the pointers set by the first. From then on a user's edit goes
 * from the line through textEdited to the controller.
 */
#include "LineLabel.h"

#include "FieldLayout.h"
#include "FormController.h"
#include "InfoLabel.h"
#include "PasswordEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LineLabel::LineLabel(const QString& name, const QString& defaultText, bool config, FormController* parent, bool toggle,
                     bool info_popup, const QString& info_text, int /*width*/, QWidget* footer)
    : name(name), defaultText(defaultText), config(config), controller(parent), toggle(toggle), info_popup(info_popup),
      info_text(info_text), footer(footer)
{
    geometry();
    control();
    appearance();
}

void LineLabel::geometry()
{
    label = new QLabel(name, this);
    label->setObjectName("label");
    if (toggle)
        lineEdit = new PasswordEdit(true, this);
    else
        lineEdit = new QLineEdit(defaultText, this);
    lineEdit->setObjectName("lineEdit");
    if (info_popup)
        info_label = new InfoLabel(info_text, {}, this);

    // Screen readers and UI tests find the line by its visible title.
    label->setBuddy(lineEdit);
}

// QLineEdit emits textEdited for user input but not for setText, so filling the line from code
// leaves Apply alone.
void LineLabel::control() { connect(lineEdit, &QLineEdit::textEdited, this, &LineLabel::textEdited); }

void LineLabel::appearance()
{
    FieldLayout::applyFont(label);
    FieldLayout::applyFont(lineEdit);
    if (config) {
        QGridLayout* grid = FieldLayout::framedGrid(this);
        FieldLayout::addTitle(grid, label, info_label);
        grid->addWidget(lineEdit, 1, 0);
        if (footer)
            grid->addWidget(footer, 2, 0);
    } else {
        auto* box = new QVBoxLayout(this);
        // Spare height goes above the title, keeping title and line together at the bottom.
        box->addStretch();
        FieldLayout::addTitle(box, label, info_label);
        box->addWidget(lineEdit);
        if (footer)
            box->addWidget(footer);
    }
}

void LineLabel::textEdited()
{
    if (controller && controller->isConfigurationForm())
        controller->setAbleButton(true);
}
