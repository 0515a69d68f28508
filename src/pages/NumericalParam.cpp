#include "NumericalParam.h"

#include "Defines.h"
#include "Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

NumericalParam::NumericalParam(QWidget* parent) : QWidget(parent)
{
    setFont(QFont(Defines::font));
    auto* grid = new QGridLayout;
    for (int i = 0; i < Defines::outputParams.size(); ++i) {
        const QString& key = Defines::outputParams[i];
        auto* name = new QLabel(this);
        auto* value = new QLabel("0", this);
        name->setObjectName("param_" + key);
        value->setObjectName("paramValue_" + key);
        name->setBuddy(value);
        grid->addWidget(name, i, 0);
        grid->addWidget(new QLabel(this), i, 1);
        grid->addWidget(value, i, 2);
        paramLabels.append(name);
        valuesLabels.append(value);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    update_text();
}

void NumericalParam::update_text()
{
    const Language& language = Language::instance();
    for (int i = 0; i < paramLabels.size(); ++i)
        paramLabels[i]->setText(language.translate(Defines::outputParams[i]));
}
