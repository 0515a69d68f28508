/*
 * Builds the frame, font and title row that the titled field widgets share. A framed field first
 * gets its grid from framedGrid and then places its title with addTitle; an unframed one passes
 * its own box layout to the other overload. Nothing is kept between calls.
 */
#include "FieldLayout.h"

#include "ControlStyles.h"
#include "Defines.h"
#include "InfoLabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

const QString FieldLayout::framedStyle =
    "QLabel { font-size: 8pt;} QGroupBox { border: 0.5px solid grey; border-radius: 0px; margin-top: 0px; "
    "margin-bottom: 0px; padding-top: 6px;padding-bottom: 6px } QGroupBox::title {top:-18 ex;left: 10px;}";

namespace {
QHBoxLayout* titleRow(QLabel* label, InfoLabel* info)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(info, 0, Qt::AlignRight);
    return row;
}
}  // namespace

void FieldLayout::applyFont(QWidget* widget)
{
    // Works on a copy of the widget's font and swaps the family alone, so the size survives.
    QFont font = widget->font();
    font.setFamily(Defines::font);
    widget->setFont(font);
}

// Measures once, so call it after applyFont: a later font change does not update the minimum
// width.
void FieldLayout::reserveText(QLineEdit* line, const QString& longest)
{
    line->setMinimumWidth(line->fontMetrics().horizontalAdvance(longest) + ControlStyles::lineEditAllowance);
}

QGridLayout* FieldLayout::framedGrid(QWidget* owner)
{
    // The owner must not have a layout yet, since Qt keeps the first one installed.
    auto* outer = new QHBoxLayout(owner);
    auto* group = new QGroupBox(owner);
    group->setObjectName("group");
    group->setStyleSheet(framedStyle);
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 0, 5, 0);
    return grid;
}

void FieldLayout::addTitle(QGridLayout* grid, QLabel* label, InfoLabel* info)
{
    if (info)
        grid->addLayout(titleRow(label, info), 0, 0);
    else
        grid->addWidget(label, 0, 0);
}

void FieldLayout::addTitle(QBoxLayout* box, QLabel* label, InfoLabel* info)
{
    if (info)
        box->addLayout(titleRow(label, info));
    else
        box->addWidget(label);
}
