/*
 * Lets the user choose separator, period and file, and passes these choices to the client when
 * logging starts. One button serves both directions: a click asks the client whether logging is
 * running, then either stops it and reports the rows written, or asks for a file, hands over the
 * settings and raises the flag. The two drop-downs work by index, so their key lists, their
 * entries and the period table must keep the same order.
 */
#include "Logging.h"

#include "Client.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "DropDownLabel.h"
#include "GroupStyles.h"
#include "Language.h"
#include "PlaceholderText.h"
#include "SteadyButton.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Index 0 must stay the comma entry: the start code derives comma_period from that position, not
// from the text.
const QStringList formatKeys = {"SeparatorComma", "SeparatorSemiColon"};
// Runs parallel to logging_granularity: index 3, "3Minutes", selects 180 seconds. Insert or move
// an entry in both places, and adapt the clamp's upper bound.
const QStringList granularityKeys = {"1Second",   "1Minute",   "2Minutes",  "3Minutes", "5Minutes",
                                     "10Minutes", "15Minutes", "30Minutes", "60Minutes"};

QString translated(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
}  // namespace

QString Logging::defaultFileName(int edition)
{
    return edition == 1 ? QStringLiteral("Korvax.csv") : QStringLiteral("Quillon_Nimbo.csv");
}

Logging::Logging(Client& client, QWidget* parent)
    : QWidget(parent), saveFile(defaultFileName(Language::instance().current_distributor)), client_(client),
      chooseFile_([](QWidget* parentWidget, const QString& caption, const QString& startPath) {
          return QFileDialog::getSaveFileName(parentWidget, caption, startPath, QStringLiteral("*.csv"));
      })
{
    setObjectName("loggingPanel");
    geometry();
    control();
    appearance();
}

void Logging::geometry()
{
    group = new QGroupBox(translated("DataLogging"), this);
    saveFileDialog = new QLineEdit(saveFile, group);
    saveFileDialog->setObjectName("saveFileDialog");
    saveFileDialog->setReadOnly(true);
    // Given both captions so that the button reserves room for the wider one and keeps its size
    // when the text switches.
    startLoggingButton = new SteadyButton({"StartLogging", "StopLogging"}, group);
    startLoggingButton->setObjectName("startLoggingButton");
    // No controller is passed, so picking an entry here touches no Apply button; the choice is
    // read when logging starts.
    loggingFormatDropDownLabel =
        new DropDownLabel(translated("LoggingFormat"), Language::instance().translate(formatKeys), nullptr, false, true,
                          "InfoLoggingPopup");
    loggingGranularityDropDownLabel =
        new DropDownLabel(translated("LoggingGranularity"), Language::instance().translate(granularityKeys), nullptr,
                          false, true, "InfoLogGranularity");
}

void Logging::control()
{
    connect(startLoggingButton, &QPushButton::clicked, this, &Logging::on_startLoggingButton_clicked);
}

void Logging::appearance()
{
    const QFont font(Defines::font);
    group->setFont(font);
    group->setStyleSheet(GroupStyles::titled(0));
    startLoggingButton->setFont(font);
    startLoggingButton->setStyleSheet(QStringLiteral("color: black; background-color: %1").arg(Defines::colors[1]));

    auto* choices = new QHBoxLayout;
    choices->addWidget(loggingFormatDropDownLabel);
    choices->addWidget(loggingGranularityDropDownLabel);
    choices->addWidget(new QLabel(group), 1);
    auto* file = new QHBoxLayout;
    file->addWidget(saveFileDialog, 1);
    file->addWidget(startLoggingButton);
    auto* inner = new QVBoxLayout(group);
    inner->addLayout(choices);
    inner->addLayout(file);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
}

void Logging::fillItems()
{
    for (auto [field, keys] : {std::pair{loggingFormatDropDownLabel, &formatKeys},
                               std::pair{loggingGranularityDropDownLabel, &granularityKeys}}) {
        // Without the clear, addItems would append the new entries after the old ones.
        field->dropDown->clear();
        field->dropDown->addItems(Language::instance().translate(*keys));
    }
}

void Logging::on_startLoggingButton_clicked()
{
    // The client's flag decides, not the button: a logout or the validation run may have ended
    // the logging meanwhile.
    if (client_.get_is_logging()) {
        client_.set_is_logging(false);
        // The difference counts this run alone: 120 rows at the start and 150 now report 30.
        const quint64 rows = client_.log_rows_written() - rowsAtStart_;
        custom_print(PlaceholderText::fill(translated("InfoLoggingStopped"), {QString::number(rows), saveFile}));
        startLoggingButton->setText(translated("StartLogging"));
        loggingFormatDropDownLabel->setEnabled(true);
        loggingGranularityDropDownLabel->setEnabled(true);
        return;
    }
    const QString chosen = chooseFile_(this, saveFile, saveFile);
    // Cancelled: leave before anything is changed, so file, settings and button stay as they were.
    if (chosen.isEmpty())
        return;
    saveFile = chosen;
    client_.set_log_file_name(saveFile);
    custom_print(PlaceholderText::fill(translated("InfoLogging"), {saveFile}));
    saveFileDialog->setText(saveFile);
    comma_period = loggingFormatDropDownLabel->dropDown->currentIndex() == 0;
    const int period = loggingGranularityDropDownLabel->dropDown->currentIndex();
    // An empty list gives index -1, which the clamp turns into 0, so the table is not read outside
    // its nine entries.
    client_.set_log_granularity(logging_granularity[size_t(std::clamp(period, 0, 8))]);
    // Locked so that the choices shown keep matching what the client was given; the stop branch
    // unlocks them.
    loggingFormatDropDownLabel->setEnabled(false);
    loggingGranularityDropDownLabel->setEnabled(false);
    client_.set_log_format(comma_period);
    startLoggingButton->setText(translated("StopLogging"));
    // Taken before the flag is raised, so the first row of this run is counted.
    rowsAtStart_ = client_.log_rows_written();
    // Last, so the writer sees the new file, mode and period at its first tick.
    client_.set_is_logging(true);
}

void Logging::update_text()
{
    group->setTitle(translated("DataLogging"));
    loggingFormatDropDownLabel->label->setText(translated("LoggingFormat"));
    loggingGranularityDropDownLabel->label->setText(translated("LoggingGranularity"));
    fillItems();
    startLoggingButton->setText(translated("StartLogging"));
}
