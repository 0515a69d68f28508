#include "NumericalData.h"

#include "Defines.h"
#include "Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Temperature and Pressure sit apart from the gas properties, below an empty row.
constexpr int firstConditionValue = 14;
constexpr int conditionsGap = 8;
}  // namespace

NumericalData::NumericalData(QWidget* parent) : QWidget(parent)
{
    setFont(QFont(Defines::font));
    auto* grid = new QGridLayout;
    // The 13-point lines are far enough apart by themselves; the graph beside them needs the height.
    grid->setVerticalSpacing(0);
    const QString accent = "color: " + Defines::colors[1] + ";";
    for (int i = 0; i < Defines::outputValues.size(); ++i) {
        const QString& key = Defines::outputValues[i];
        auto* name = new QLabel(this);
        auto* value = new QLabel("0", this);
        auto* unit = new QLabel(Defines::unitText(1, i), this);
        name->setObjectName("name_" + key);
        value->setObjectName("value_" + key);
        unit->setObjectName("unit_" + key);
        // A screen reader finds each value labelled by its name.
        name->setBuddy(value);
        const int row = i < firstConditionValue ? i : i + 1;
        grid->addWidget(name, row, 0);
        grid->addWidget(value, row, 1);
        grid->addWidget(unit, row, 2);
        if (i >= firstConditionValue) {
            for (QLabel* label : {name, value, unit})
                label->setStyleSheet(accent);
        }
        dataLabels.append(name);
        valuesLabels.append(value);
        unitsLabels.append(unit);
    }
    // A gap less than a line high: the graph beside the values needs the height.
    for (int column = 0; column < 3; ++column) {
        auto* gap = new QLabel(this);
        gap->setFixedHeight(conditionsGap);
        grid->addWidget(gap, firstConditionValue, column);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    update_text();
}

void NumericalData::update_text()
{
    const Language& language = Language::instance();
    for (int i = 0; i < dataLabels.size(); ++i)
        dataLabels[i]->setText(language.translate(Defines::outputValues[i]));
}
