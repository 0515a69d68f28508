#pragma once
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class OutputNumerical;

// Device identity watch: after a start delay, asks the output page twice a second whether the
// device answering is still the one logged in to, and reports once when it is not.
class CheckID : public QThread {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    explicit CheckID(const OutputNumerical& outputNumerical, QObject* parent = nullptr,
                     Duration startDelay = std::chrono::seconds(10),
                     Duration checkPeriod = std::chrono::milliseconds(500));
    ~CheckID() override;

    // Starts watching, or keeps the thread that still runs watching (a new login within the start
    // delay of a logout).
    void startWatch();
    // The thread ends after its current wait without asking the output page again.
    void stopWatch() { running = false; }
    // Cleared to stop the watch; it ends after its current wait.
    std::atomic<bool> running{true};
    // Ends the thread now, even in the middle of a wait (window closing).
    void shutdown();

signals:
    void my_signal(bool sameDevice);

protected:
    void run() override;

private:
    bool keepWatching();
    // False when shutdown() interrupted the wait.
    bool sleepFor(Duration duration);

    const OutputNumerical& outputNumerical_;
    const Duration startDelay_;
    const Duration checkPeriod_;
    std::mutex waitMutex_;  // guards quit_ and ending_; taken alone, never with another lock
    std::condition_variable wake_;
    bool quit_ = false;
    bool ending_ = false;  // past its last look at `running`: a start must start a new thread
};
