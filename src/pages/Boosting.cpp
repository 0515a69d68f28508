#include "Boosting.h"

#include "ButtonStyles.h"
#include "Client.h"
#include "ConnectionError.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "GroupStyles.h"
#include "Language.h"
#include "LiveSession.h"
#include "SteadyButton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString translated(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
}  // namespace

Boosting::Boosting(Client& client, LiveSession& session, QWidget* parent, std::chrono::milliseconds progressPeriod)
    : QWidget(parent), client_(client), session_(session), progressPeriod_(progressPeriod)
{
    setObjectName("boostPanel");
    geometry();
    control();
    appearance();
    connect(&session_, &LiveSession::progressed, this, [this](LiveSession::Procedure procedure, int percent) {
        if (procedure == LiveSession::Procedure::Boost)
            signal_accept(percent);
    });
}

// A count still queued for this panel is dropped with it; the session, which may be gone already
// when the window closes, ends the count itself.
Boosting::~Boosting() = default;

const ProgressThread* Boosting::progress() const { return session_.progress(LiveSession::Procedure::Boost); }

void Boosting::geometry()
{
    group = new QGroupBox(translated("BOOSTING"), this);
    pbar = new QProgressBar(group);
    pbar->setObjectName("pbar");
    pbar->setRange(0, 100);
    pbar->setValue(0);
    // The countdown starts at the boost's full length in seconds.
    boostButton = new SteadyButton({"Boost5Min", "InfoBoosting", "InfoBoostingSeconds"}, group,
                                   {QString::number(Client::boost_duration.count())});
    boostButton->setObjectName("boostButton");
}

void Boosting::control()
{
    connect(boostButton, &QPushButton::clicked, this, &Boosting::on_boostButton_clicked);
    // The label is computed on the provider thread and set here, on the GUI thread.
    QPushButton* button = boostButton;
    client_.attachBoostButton(this, [button](const QString& label) { button->setText(label); });
}

void Boosting::appearance()
{
    const QFont font(Defines::font);
    group->setFont(font);
    group->setStyleSheet(GroupStyles::titled(0));
    boostButton->setFont(font);
    boostButton->setStyleSheet(ButtonStyles::action());

    auto* row = new QHBoxLayout(group);
    row->addWidget(pbar, 1);
    row->addWidget(boostButton);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
}

void Boosting::setReady()
{
    boostButton->setEnabled(true);
    boostButton->setStyleSheet(ButtonStyles::action());
}

void Boosting::on_boostButton_clicked()
{
    if (!client_.connected()) {
        // Nothing runs that would enable it again, so the button is not locked at all.
        custom_print(translated("ConnectFirstText"));
        return;
    }
    boostButton->setEnabled(false);
    boostButton->setStyleSheet(ButtonStyles::grey());
    CommandResult result = CommandResult::NotConnected;
    try {
        result = client_.boost();
    } catch (const ConnectionError& lost) {
        // The polling thread sees the lost link too and ends the login.
        custom_print(QString::fromUtf8(lost.what()));
    }
    // A boost that was not started gets no progress. One already under way does: the button stays
    // locked while it lasts.
    if (result != CommandResult::Sent && result != CommandResult::AlreadyRunning) {
        setReady();
        return;
    }
    // The client has said why nothing was written to a sensor that boosts already.
    startedHere_ = result == CommandResult::Sent;
    if (startedHere_)
        custom_print(translated("InfoBoostStarted"));
    session_.startProgress(LiveSession::Procedure::Boost, int(Client::boost_duration.count()), progressPeriod_);
}

void Boosting::signal_accept(int percent)
{
    pbar->setValue(percent);
    if (pbar->value() == 100) {
        pbar->setValue(0);
        setReady();
        if (startedHere_)
            custom_print(translated("InfoBoostFinished"));
        startedHere_ = false;
    }
}

void Boosting::update_text()
{
    group->setTitle(translated("BOOSTING"));
    boostButton->setText(translated("Boost5Min"));
}
