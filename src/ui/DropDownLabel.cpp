#include "DropDownLabel.h"

#include "FieldLayout.h"
#include "FormController.h"
#include "InfoLabel.h"
#include "Language.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

DropDownLabel::DropDownLabel(const QString& name, const QStringList& items, FormController* parent, bool config,
                             bool info_popup, const QString& info_text, int /*width*/)
    : name(name), items(items), controller(parent), config(config), info_popup(info_popup), info_text(info_text)
{
    geometry();
    control();
    appearance();
}

void DropDownLabel::geometry()
{
    label = new QLabel(name, this);
    label->setObjectName("label");
    dropDown = new MyQComboBox(this);
    dropDown->setObjectName("dropDown");
    dropDown->addItems(items);
    if (info_popup)
        info_label = new InfoLabel(info_text, {}, this);

    // Screen readers and UI tests find the field by its visible title. A combo box's accessible
    // name is its current text, so the description carries what it chooses.
    label->setBuddy(dropDown);
    dropDown->setAccessibleDescription(name);
}

void DropDownLabel::control()
{
    // `pressed` of the list view fires for every item press, also on the current item, where
    // the combo's own selection signals stay silent.
    connect(dropDown->view(), &QAbstractItemView::pressed, this, &DropDownLabel::itemPressed);
}

void DropDownLabel::appearance()
{
    FieldLayout::applyFont(label);
    FieldLayout::applyFont(dropDown);
    if (config) {
        QGridLayout* grid = FieldLayout::framedGrid(this);
        grid->setSpacing(0);
        FieldLayout::addTitle(grid, label, info_label);
        grid->addWidget(dropDown, 1, 0);
    } else {
        auto* box = new QVBoxLayout(this);
        box->setSpacing(0);
        FieldLayout::addTitle(box, label, info_label);
        box->addWidget(dropDown);
    }
}

void DropDownLabel::itemPressed(const QModelIndex& index)
{
    if (!controller)
        return;
    FormController* form = controller->isConfigurationForm() ? controller : controller->parentController();
    if (form)
        form->setAbleButton(true);

    const Language& language = Language::instance();
    if (label->text() != language.translate("4-20mAOutputRange"))
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text == language.translate("Default"))
        controller->setAnalogMinMaxEnabled(false);
    else if (text == language.translate("Manual"))
        controller->setAnalogMinMaxEnabled(true);
}
