#pragma once
#include "ComPort.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QAbstractNativeEventFilter;
class QEventLoop;
class QTimer;

// Serial port watch: while nobody is logged in it lists the serial ports once at its start and
// again whenever the system says a device appeared or disappeared, and reports the list whenever
// it changed, so an adapter plugged in or pulled out shows up (or disappears) in the port
// drop-down without a restart. Listing every port costs tens of milliseconds, so the watch does
// not poll: on Linux it listens to udev (subsystem "tty"), on Windows to WM_DEVICECHANGE. Where
// udev is not running it watches the device folder and, as a last resort, looks at the kernel's
// tty devices every half minute.
//
// The watch runs an event loop of its own on a std::thread that is joined before the object goes:
// Qt's own wait for a QThread is invisible to ThreadSanitizer, which then took the freeing of the
// watch thread's lists after its end for a race. For the same reason its reports never cross
// threads through Qt: the watch thread only counts them under our lock, and a timer in the owner's
// thread announces each new one there.
class COMPortThread : public QObject {
    Q_OBJECT
public:
    struct Options {
        // What lists the ports; tests hand in their own since no adapter can be plugged there.
        std::function<ComPortList()> list = &COMPortThread::listPorts;
        // The device folder watched when udev is not running; empty: none.
        QString deviceFolder = QStringLiteral("/dev");
        // Whether to ask the system for device events at all (udev, WM_DEVICECHANGE).
        bool deviceEvents = true;
        // Check period when no device events can be had.
        std::chrono::milliseconds fallbackPeriod{30000};
        // The periodic check lists the ports only when these names changed: the kernel's tty
        // devices read in microseconds, a listing costs tens of milliseconds. Empty: always list.
        std::function<QStringList()> deviceNames = kernelTtyNames();
    };

    explicit COMPortThread(QObject* parent = nullptr) : COMPortThread(parent, Options{}) { }
    COMPortThread(QObject* parent, Options options);
    ~COMPortThread() override;

    // Starts the watch unless it is running already; its first listing is reported unless it
    // finds no port (the panel starts with none).
    void startWatch();
    // Ends the watch and joins its thread (at most one listing).
    void stop();
    bool watching() const { return running; }
    // True from a start until the thread has been joined by a stop.
    bool isRunning() const { return thread_.joinable(); }
    // Any thread: a device appeared or disappeared; the running watch lists the ports again.
    void deviceChanged();
    // True while the running watch gets device events from udev (Linux).
    bool usesUdev() const { return udevActive; }

    // Any thread: remembers the ports as the last reported list; the owner's thread emits
    // COM_signal for it within a report period while the watch runs.
    void report(ComPortList ports);
    // Any thread: a copy of the last reported list that shares no memory with the watch thread.
    // The signal carries no list: a copy sent through Qt's event queue, whose lock the race
    // detector cannot see, would be released by both threads in an order it cannot see either.
    ComPortList reportedPorts() const;

    static ComPortList listPorts();
    // The entries of /sys/class/tty on Linux; elsewhere none.
    static std::function<QStringList()> kernelTtyNames();
    static QStringList sortedTexts(const ComPortList& ports);

signals:
    // The reported list changed; reportedPorts() has it. Emitted in the owner's thread.
    void COM_signal();

private:
    void run();
    // Watch thread: lists the ports and reports them when they changed.
    void rescan();
    // Owner's thread: emits COM_signal once for each new report.
    void announce();

    Options options_;
    QStringList knownTexts;        // the watch thread's own once started
    QStringList knownDeviceNames;  // likewise
    std::atomic<bool> running{false};
    std::atomic<bool> udevActive{false};
    // Never held together with contextMutex.
    mutable std::mutex reportMutex;
    ComPortList reported;             // guarded by reportMutex
    quint64 reports = 0;              // guarded by reportMutex: how many lists were reported
    quint64 announced = 0;            // the owner's thread's own: how many of them COM_signal announced
    QTimer* announceTimer = nullptr;  // the owner's thread's own
    // Guards context and loop, and orders `running` with them: a stop either finds the loop to
    // end or the thread finds `running` cleared before it enters the loop.
    std::mutex contextMutex;
    QObject* context = nullptr;                                // lives in the watch thread while it runs
    QEventLoop* loop = nullptr;                                // likewise
    QTimer* settleTimer = nullptr;                             // the watch thread's own
    std::unique_ptr<QAbstractNativeEventFilter> deviceFilter;  // Windows only
    std::thread thread_;                                       // started and joined by the owner's thread only
};
