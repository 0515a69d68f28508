#pragma once
#include "IdentityRule.h"
#include "InputsProvider.h"
#include "MeasurementSnapshot.h"
#include "PollingThread.h"
#include "dataProvider.h"  // the snapshot's meta-type

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class CheckID;
class Client;
class ProgressThread;
class dataDownloader;

// The rhythm of a live session; tests shorten it, the tool keeps these.
struct LiveSessionTiming {
    PollingTiming polling;
    std::chrono::milliseconds identityStartDelay{10000};  // the snapshots show the serial first
    std::chrono::milliseconds identityCheckPeriod{500};   // at most half the polling period
};

// The live session with one sensor: the downloader that polls it, the providers that hand the
// measurement and the input read-back on once a second, the identity watch with its rule, and the
// counts of the procedures' durations. The pages only show what it emits and call its operations;
// the owner routes its one logout request to the connection panel. The polling runs from start()
// until stop(), logged in or not: the threads sleep while nothing is connected.
class LiveSession : public QObject {
    Q_OBJECT
public:
    enum class LogoutReason { StaleData, AnotherDevice, LostLink };
    Q_ENUM(LogoutReason)
    // The procedures whose duration the session counts off in whole percent.
    enum class Procedure { Boost, Validation };
    Q_ENUM(Procedure)

    explicit LiveSession(Client& client, LiveSessionTiming timing = {}, QObject* parent = nullptr);
    // stop().
    ~LiveSession() override;

    // Starts the downloader and both providers.
    void start();
    // Clears the three polling threads' running flags, then joins them; nothing polls afterwards.
    void stopPolling();
    // stopPolling(), and ends the identity watch even in the middle of a wait. The procedures'
    // counts end with the session.
    void stop();
    // The measurement hand-over only, without waiting for it (the output page closing).
    void stopMeasurements();
    // The input read-back only, joined (the input page closing).
    void stopInputs();

    // Watches the identity from a login on; stops watching at a logout.
    void watchIdentity(bool watch);
    // False while the snapshots show that another device may answer; read by the identity watch
    // from its own thread.
    bool sameDevice() const;

    // Counts `procedure` off over `totalSec` periods (ProgressThread), each percent emitted with
    // progressed(); a count of it still running is ended first. Counts still queued arrive.
    void startProgress(Procedure procedure, int totalSec, std::chrono::milliseconds period);
    // Ends `procedure`'s count and joins it.
    void stopProgress(Procedure procedure);
    // The running or last count of `procedure`, if any.
    const ProgressThread* progress(Procedure procedure) const;

    // The text a logout for `reason` shows. A lost link names the link in use, not the type chosen
    // in the panel since; stale data says how many polls in a row and over how many seconds the
    // sensor gave no complete answer.
    QString reasonText(LogoutReason reason) const;

    // A snapshot as the measurement provider hands it over (GUI thread): shown, then judged by the
    // identity rule.
    void takeSnapshot(const MeasurementSnapshot& data);

signals:
    // A snapshot from a complete poll, or, once a second while no complete poll came, that the
    // values shown are no longer current. In the order the provider found them.
    void measurementProvided(const MeasurementSnapshot& data);
    void measurementNotUpdated();
    void inputsProvided(const InputsReadBack& inputs);
    void progressed(LiveSession::Procedure procedure, int percent);
    // The session cannot go on; the owner ends the login with reasonText(reason).
    void logoutRequested(LiveSession::LogoutReason reason);

private:
    // Tests watch the threads' rhythm and their ends.
    friend class LiveSessionTestAccess;

    void setSameDevice(bool sameDevice);
    // Provider thread: queues a snapshot for the GUI thread. GUI thread: takes the oldest.
    void queueSnapshot(const MeasurementSnapshot& data);
    void takeQueuedSnapshot();

    Client& client_;
    IdentityRule identity_;  // GUI thread only
    // The run of incomplete polls as it stood when it first asked for a logout, so that every
    // wording of that logout (a repeated request, a language switch) gives the same numbers.
    // Ended by the next snapshot. GUI thread only.
    struct StaleRun {
        int polls = 0;
        std::chrono::steady_clock::duration lasted{};
    };
    std::optional<StaleRun> staleRun_;
    mutable std::mutex sameDeviceMutex_;  // sameDevice_; no other lock is taken while it is held
    bool sameDevice_ = true;
    // Snapshots on their way from the provider thread to the GUI thread. Handed over under our own
    // lock rather than as a queued signal's argument: their maps share memory with the poll that
    // made them, and only a lock the race detector sees orders the GUI's reads after that poll.
    std::mutex snapshotQueueMutex_;  // snapshotQueue_; no other lock is taken while it is held
    std::deque<MeasurementSnapshot> snapshotQueue_;
    // The threads last, so they are joined before the state they read goes.
    std::unique_ptr<dataDownloader> downloader_;
    std::unique_ptr<dataProvider> measurementProvider_;
    std::unique_ptr<InputsProvider> inputsProvider_;
    std::unique_ptr<CheckID> identityWatch_;
    std::array<std::unique_ptr<ProgressThread>, 2> progress_;  // by Procedure
};
