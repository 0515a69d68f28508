#include "InputPage.h"

#include "BusyCursor.h"
#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "FloatUtility.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSession.h"
#include "NumberText.h"
#include "PlaceholderText.h"
#include "SteadyButton.h"
#include "sleep_x_msec.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace {

// A text the sensor can take: a finite number within the range of its single-precision reals.
bool sendable(const QString& text)
{
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    return number && std::isfinite(value) && FloatUtility::float_to_16bits(value).has_value();
}

}  // namespace

InputPage::InputPage(Client& client_, ConnectionFrame& connectionFrame_, LiveSession& session_, QWidget* parent,
                     std::chrono::milliseconds buttonLock)
    : QWidget(parent), client(client_), connectionFrame(connectionFrame_), session(session_),
      langua(Language::instance()), buttonLock_(buttonLock)
{
    setObjectName("inputPage");
    geometry();
    control();
    appearance();
    update_text();
}

InputPage::~InputPage() = default;

void InputPage::geometry()
{
    inputGroup = new QGroupBox(this);
    inputGroup->setObjectName("inputGroup");
    const auto field = [this](QLabel*& current, const char* name) {
        current = new QLabel("-", this);
        current->setObjectName(QString(name) + "_Current");
        auto* line = new LineLabel({}, "0", true, nullptr, false, false, {}, 200, current);
        line->setObjectName(name);
        return line;
    };
    extH2WIS = field(extH2WIS_Current, "extH2WIS");
    extH2HHV = field(extH2HHV_Current, "extH2HHV");
    extH2Den = field(extH2Den_Current, "extH2Den");
    applyButton = new SteadyButton({"Apply", "ApplyingChanges"}, this);
    applyButton->setObjectName("applyButton");
}

void InputPage::control()
{
    connect(applyButton, &QPushButton::clicked, this, &InputPage::on_applyButton_clicked);
    connect(&session, &LiveSession::inputsProvided, this, &InputPage::update_inputs_fields);
}

void InputPage::appearance()
{
    const QFont font(Defines::font);
    inputGroup->setFont(font);
    inputGroup->setStyleSheet(GroupStyles::titled(0));
    applyButton->setFont(font);
    applyButton->setStyleSheet(ButtonStyles::action());

    auto* grid = new QGridLayout(inputGroup);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(extH2WIS, 0, 0, 1, 2);
    grid->addWidget(extH2HHV, 0, 2, 1, 2);
    grid->addWidget(extH2Den, 0, 4, 1, 2);
    grid->addWidget(applyButton, 2, 5);

    auto* page = new QVBoxLayout(this);
    page->addWidget(inputGroup);
    page->addStretch();
    page->addItem(new QSpacerItem(10, 8, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

void InputPage::update_text()
{
    inputGroup->setTitle(langua.translate("INPUT-VALUES"));
    extH2WIS->label->setText(langua.translate("SetExtH2WIS"));
    extH2HHV->label->setText(langua.translate("SetExtH2HHV"));
    extH2Den->label->setText(langua.translate("SetExtH2Den"));
    applyButton->setText(langua.translate("Apply"));
}

void InputPage::on_applyButton_clicked()
{
    // Checked before the button locks: a typo must not use up the one Apply of the run.
    QStringList unsendable;
    for (const LineLabel* field : {extH2WIS, extH2HHV, extH2Den})
        if (!sendable(field->lineEdit->text()))
            unsendable.append(field->label->text());
    if (!unsendable.isEmpty()) {
        custom_print(PlaceholderText::fill(langua.translate("ErrExtH2NotNumber"), {unsendable.join(", ")}));
        return;
    }
    // Nor may a press that could not write anything.
    if (!client.connected()) {
        custom_print(langua.translate("ConnectFirstText"));
        return;
    }
    // Locked for the rest of the run: nothing enables the button again.
    sleep_x_msec(applyButton, int(buttonLock_.count()), langua.translate("ApplyingChanges"), langua.translate("Apply"),
                 true);
    const auto value = [](const LineLabel* field) { return field->lineEdit->text().trimmed().toDouble(); };
    const ExternalInputs inputs{value(extH2WIS), value(extH2HHV), value(extH2Den)};
    try {
        const BusyCursor busy;
        client.apply(inputs);
    } catch (const ConnectionError& lost) {
        lost.printCommandLost();
    }
}

void InputPage::update_inputs_fields(const InputsReadBack& inputs)
{
    if (!inputs) {
        custom_print(langua.translate("WarnInputsNotUpdated"));
        return;
    }
    // Unrounded: the device's single-precision value with every digit of its widening, so the
    // user sees exactly what the sensor holds.
    const std::array<QLabel*, 3> labels{extH2WIS_Current, extH2HHV_Current, extH2Den_Current};
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setText(NumberText::text((*inputs)[i]));
}

void InputPage::closeEvent(QCloseEvent* event)
{
    session.stopInputs();
    client.disconnect();
    event->accept();
}
