#include "LiveSession.h"

#include "CheckID.h"
#include "Client.h"
#include "Language.h"
#include "PlaceholderText.h"
#include "ProgressThread.h"
#include "dataDownloader.h"
#include "dataProvider.h"

LiveSession::LiveSession(Client& client, LiveSessionTiming timing, QObject* parent)
    : QObject(parent), client_(client), downloader_(std::make_unique<dataDownloader>(client, nullptr, timing.polling)),
      measurementProvider_(std::make_unique<dataProvider>(client, nullptr, timing.polling)),
      inputsProvider_(std::make_unique<InputsProvider>(client, nullptr, timing.polling)),
      identityWatch_(std::make_unique<CheckID>([this] { return sameDevice(); }, nullptr, timing.identityStartDelay,
                                               timing.identityCheckPeriod))
{
    // Runs in the provider thread; the GUI thread is woken for each snapshot, in order.
    connect(
        measurementProvider_.get(), &dataProvider::data_provided, this,
        [this](const MeasurementSnapshot& data) { queueSnapshot(data); }, Qt::DirectConnection);
    // Queued to this object like the snapshots, so both arrive in the provider's order.
    connect(measurementProvider_.get(), &dataProvider::data_not_updated, this, &LiveSession::measurementNotUpdated,
            Qt::QueuedConnection);
    connect(inputsProvider_.get(), &InputsProvider::data_provided, this, &LiveSession::inputsProvided,
            Qt::QueuedConnection);
    connect(
        downloader_.get(), &dataDownloader::USB_signal, this, [this] { emit logoutRequested(LogoutReason::LostLink); },
        Qt::QueuedConnection);
    connect(
        downloader_.get(), &dataDownloader::stale_data_signal, this,
        [this] {
            if (!staleRun_)
                staleRun_ = StaleRun{client_.stale_counter(), client_.stale_duration()};
            emit logoutRequested(LogoutReason::StaleData);
        },
        Qt::QueuedConnection);
    connect(
        identityWatch_.get(), &CheckID::my_signal, this,
        [this](bool sameDevice) {
            if (!sameDevice)
                emit logoutRequested(LogoutReason::AnotherDevice);
        },
        Qt::QueuedConnection);
}

LiveSession::~LiveSession() { stop(); }

void LiveSession::start()
{
    // Snapshots reach the receivers only through the event loop, so they are connected by then.
    measurementProvider_->start();
    downloader_->start();
    inputsProvider_->start();
}

void LiveSession::stopPolling()
{
    // All flags first, so the threads wind down in parallel.
    measurementProvider_->stop();
    downloader_->stop();
    inputsProvider_->stop();
    measurementProvider_->wait();
    downloader_->wait();
    inputsProvider_->wait();
}

void LiveSession::stop()
{
    stopPolling();
    identityWatch_->shutdown();
    identityWatch_->wait();
}

void LiveSession::stopMeasurements() { measurementProvider_->stop(); }

void LiveSession::stopInputs() { inputsProvider_->finish(); }

void LiveSession::startProgress(Procedure procedure, int totalSec, std::chrono::milliseconds period)
{
    std::unique_ptr<ProgressThread>& count = progress_[size_t(procedure)];
    count.reset();
    count = std::make_unique<ProgressThread>(totalSec, nullptr, period);
    connect(
        count.get(), &ProgressThread::_signal, this,
        [this, procedure](int percent) { emit progressed(procedure, percent); }, Qt::QueuedConnection);
    count->start();
}

void LiveSession::stopProgress(Procedure procedure) { progress_[size_t(procedure)].reset(); }

const ProgressThread* LiveSession::progress(Procedure procedure) const { return progress_[size_t(procedure)].get(); }

void LiveSession::watchIdentity(bool watch)
{
    if (watch)
        identityWatch_->startWatch();
    else
        identityWatch_->stopWatch();
}

bool LiveSession::sameDevice() const
{
    std::lock_guard<std::mutex> guard(sameDeviceMutex_);
    return sameDevice_;
}

void LiveSession::setSameDevice(bool sameDevice)
{
    std::lock_guard<std::mutex> guard(sameDeviceMutex_);
    sameDevice_ = sameDevice;
}

QString LiveSession::reasonText(LogoutReason reason) const
{
    const Language& langua = Language::instance();
    switch (reason) {
    case LogoutReason::StaleData: {
        const StaleRun run = staleRun_.value_or(StaleRun{client_.stale_counter(), client_.stale_duration()});
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run.lasted);
        return PlaceholderText::fill(langua.translate("ErrStaleData"),
                                     {QString::number(run.polls), QString::number(seconds.count())});
    }
    case LogoutReason::AnotherDevice: return langua.translate("ErrWrongNimbo");
    case LogoutReason::LostLink: break;
    }
    return langua.translate(client_.tcp_link() ? "ErrLostTCPPort" : "ErrLostCOMPort");
}

void LiveSession::queueSnapshot(const MeasurementSnapshot& data)
{
    {
        std::lock_guard<std::mutex> guard(snapshotQueueMutex_);
        snapshotQueue_.push_back(data);
    }
    QMetaObject::invokeMethod(this, &LiveSession::takeQueuedSnapshot, Qt::QueuedConnection);
}

void LiveSession::takeQueuedSnapshot()
{
    MeasurementSnapshot data;
    {
        std::lock_guard<std::mutex> guard(snapshotQueueMutex_);
        if (snapshotQueue_.empty())
            return;
        data = std::move(snapshotQueue_.front());
        snapshotQueue_.pop_front();
    }
    takeSnapshot(data);
}

void LiveSession::takeSnapshot(const MeasurementSnapshot& data)
{
    staleRun_.reset();  // a complete poll ended the run
    emit measurementProvided(data);
    const IdentityRule::Step step = IdentityRule::next(identity_, IdentityRule::serialOf(data.ParamDict));
    identity_ = step.state;
    setSameDevice(step.sameDevice);
    // Data logging starts only once a device has been shown, and pauses while it is in doubt.
    client_.set_password_OK(step.sameDevice);
}
