#include "InfoFrame.h"

#include "Defines.h"
#include "Language.h"

#include <QGridLayout>
#include <QLabel>

// The numbering of the property texts has no 8.
const QStringList InfoFrame::description_output = {
    "OutputDescription1", "OutputDescription2", "OutputDescription3", "OutputDescription4",  "OutputDescription5",
    "OutputDescription6", "OutputDescription7", "OutputDescription9", "OutputDescription10", "OutputDescription11"};
const QStringList InfoFrame::description_standards = {"InfoStandards1", "InfoStandards2", "InfoStandards3",
                                                      "InfoStandards4", "InfoStandards5"};

InfoFrame::InfoFrame(int desc_, QWidget* parent) : QWidget(parent), desc(desc_)
{
    QFont font(Defines::font);
    font.setPointSize(9);
    auto* grid = new QGridLayout(this);
    for (const QString& key : keys()) {
        auto* label = new QLabel(this);
        label->setObjectName(key);
        label->setFont(font);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, int(descLabels.size()), 0);
        descLabels.append(label);
    }
    grid->setRowStretch(int(descLabels.size()), 1);
    update_text();
}

void InfoFrame::update_text()
{
    const Language& language = Language::instance();
    const QStringList& keywords = keys();
    for (qsizetype i = 0; i < descLabels.size(); ++i)
        descLabels[i]->setText(language.translate(keywords[i]));
}
