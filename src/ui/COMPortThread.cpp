#include "COMPortThread.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#ifdef NIMBO_HAVE_LIBUDEV
#include <libudev.h>
#endif
#ifdef Q_OS_WIN
// dbt.h uses the Windows types without including their header.
#include <windows.h>

#include <dbt.h>
#endif

namespace {
// One plug brings several events (the port, its links, its parent device): they are answered
// by one listing, still well within a second.
constexpr std::chrono::milliseconds settleTime{100};
// How often the owner's thread looks for a new report; with the settle time still well within a
// second, and a look costs one uncontended lock.
constexpr std::chrono::milliseconds announcePeriod{100};

#ifdef NIMBO_HAVE_LIBUDEV
// udev's report of tty devices added or removed, as a socket that is readable when one came.
class UdevMonitor {
public:
    // No monitor when udev is not running: its socket would stay silent forever.
    static std::unique_ptr<UdevMonitor> open()
    {
        std::unique_ptr<UdevMonitor> monitor(new UdevMonitor);
        monitor->udev_ = udev_new();
        if (!monitor->udev_)
            return nullptr;
        udev_queue* queue = udev_queue_new(monitor->udev_);
        const bool active = queue && udev_queue_get_udev_is_active(queue);
        udev_queue_unref(queue);
        if (!active)
            return nullptr;
        monitor->monitor_ = udev_monitor_new_from_netlink(monitor->udev_, "udev");
        if (!monitor->monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor->monitor_, "tty", nullptr) < 0
            || udev_monitor_enable_receiving(monitor->monitor_) < 0)
            return nullptr;
        return monitor;
    }
    ~UdevMonitor()
    {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    int fd() const { return udev_monitor_get_fd(monitor_); }
    // Reads every waiting event (the socket is non-blocking), so the notifier rests again.
    void drain()
    {
        while (udev_device* device = udev_monitor_receive_device(monitor_))
            udev_device_unref(device);
    }

private:
    UdevMonitor() = default;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};
#endif

#ifdef Q_OS_WIN
// Windows sends WM_DEVICECHANGE to every top-level window when a device arrives or leaves
// (serial ports included, without RegisterDeviceNotification); the main window's messages pass
// through this filter on the GUI thread.
class DeviceChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit DeviceChangeFilter(COMPortThread& watch) : watch_(watch) { }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DEVICECHANGE
            && (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE
                || msg->wParam == DBT_DEVNODES_CHANGED))
            watch_.deviceChanged();
        return false;
    }

private:
    COMPortThread& watch_;
};
#endif
}  // namespace

COMPortThread::COMPortThread(QObject* parent, Options options)
    : QObject(parent), options_(std::move(options)), announceTimer(new QTimer(this))
{
    announceTimer->setInterval(announcePeriod);
    connect(announceTimer, &QTimer::timeout, this, &COMPortThread::announce);
}

COMPortThread::~COMPortThread() { stop(); }

std::function<QStringList()> COMPortThread::kernelTtyNames()
{
#ifdef Q_OS_LINUX
    return [] {
        return QDir(QStringLiteral("/sys/class/tty")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
#else
    return {};
#endif
}

ComPortList COMPortThread::listPorts()
{
    ComPortList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description()});
    return ports;
}

QStringList COMPortThread::sortedTexts(const ComPortList& ports)
{
    QStringList texts;
    for (const ComPort& port : ports)
        texts.append(port.text());
    texts.sort();
    return texts;
}

void COMPortThread::startWatch()
{
    // Only stop() ends the thread, and it joins it: a joinable thread is a running watch.
    if (thread_.joinable())
        return;
    // Set before the thread starts, so a stop() right after cannot be lost.
    running = true;
#ifdef Q_OS_WIN
    if (options_.deviceEvents && QCoreApplication::instance() && !deviceFilter) {
        deviceFilter = std::make_unique<DeviceChangeFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(deviceFilter.get());
    }
#endif
    announceTimer->start();
    thread_ = std::thread([this] { run(); });
}

void COMPortThread::stop()
{
    running = false;
    if (deviceFilter) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(deviceFilter.get());
        deviceFilter.reset();
    }
    {
        // A thread that has not reached its loop yet sees `running` cleared and does not enter it.
        std::lock_guard<std::mutex> guard(contextMutex);
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    if (thread_.joinable())
        thread_.join();
    // A report not yet announced is announced at the next start.
    announceTimer->stop();
}

void COMPortThread::deviceChanged()
{
    std::lock_guard<std::mutex> guard(contextMutex);
    if (!context)
        return;  // not running, or not yet listed: its first listing comes anyway
    QMetaObject::invokeMethod(
        context, [this] { settleTimer->start(); }, Qt::QueuedConnection);
}

void COMPortThread::rescan()
{
    ComPortList ports = options_.list();
    QStringList texts = sortedTexts(ports);
    if (texts == knownTexts || !running)
        return;
    knownTexts = std::move(texts);
    report(std::move(ports));
}

void COMPortThread::report(ComPortList ports)
{
    std::lock_guard<std::mutex> guard(reportMutex);
    reported = std::move(ports);
    ++reports;
}

void COMPortThread::announce()
{
    quint64 count = 0;
    {
        std::lock_guard<std::mutex> guard(reportMutex);
        count = reports;
    }
    if (count == announced)
        return;
    announced = count;
    emit COM_signal();
}

ComPortList COMPortThread::reportedPorts() const
{
    const auto ownCopy = [](const QString& text) { return QString(text.constData(), text.size()); };
    ComPortList copy;
    std::lock_guard<std::mutex> guard(reportMutex);
    copy.reserve(reported.size());
    for (const ComPort& port : reported)
        copy.append({ownCopy(port.name), ownCopy(port.description)});
    return copy;
}

void COMPortThread::run()
{
    // Everything below lives in this thread and dies with this run. The loop first: it gives the
    // thread the event dispatcher that the timers and notifiers below need.
    QEventLoop eventLoop;
    QObject watchContext;
    auto* settle = settleTimer = new QTimer(&watchContext);
    settle->setSingleShot(true);
    settle->setInterval(settleTime);
    connect(settle, &QTimer::timeout, &watchContext, [this] { rescan(); });

    bool deviceEvents = false;
#ifdef NIMBO_HAVE_LIBUDEV
    std::unique_ptr<UdevMonitor> udev = options_.deviceEvents ? UdevMonitor::open() : nullptr;
    std::unique_ptr<QSocketNotifier> udevNotifier;
    if (udev) {
        udevNotifier = std::make_unique<QSocketNotifier>(udev->fd(), QSocketNotifier::Read);
        connect(udevNotifier.get(), &QSocketNotifier::activated, &watchContext, [&udev, settle] {
            udev->drain();
            settle->start();
        });
        deviceEvents = true;
        udevActive = true;
    }
#endif
#ifdef Q_OS_WIN
    deviceEvents = options_.deviceEvents && QCoreApplication::instance();  // startWatch() installed the filter
#endif

    // Without device events: a new or vanished node in the device folder, else the slow period.
    QFileSystemWatcher folder;
    QTimer fallback;
    if (!deviceEvents) {
        if (!options_.deviceFolder.isEmpty() && folder.addPath(options_.deviceFolder))
            connect(&folder, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
        if (options_.deviceNames)
            knownDeviceNames = options_.deviceNames();
        // Without names to compare (no /sys) every check lists.
        const bool compareNames = !knownDeviceNames.isEmpty();
        connect(&fallback, &QTimer::timeout, &watchContext, [this, compareNames] {
            if (compareNames) {
                QStringList names = options_.deviceNames();
                if (names == knownDeviceNames)
                    return;
                knownDeviceNames = std::move(names);
            }
            rescan();
        });
        fallback.start(options_.fallbackPeriod);
    }

    {
        std::lock_guard<std::mutex> guard(contextMutex);
        if (!running) {
            udevActive = false;
            return;  // stopped before it listened
        }
        context = &watchContext;
        loop = &eventLoop;
    }
    rescan();
    eventLoop.exec();
    {
        std::lock_guard<std::mutex> guard(contextMutex);
        context = nullptr;
        loop = nullptr;
    }
    udevActive = false;
}
