#include "COMPortThread.h"

#include <QSerialPortInfo>
#include <chrono>

COMPortThread::COMPortThread(QObject* parent) : QThread(parent) {}

COMPortThread::~COMPortThread()
{
    stop();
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
    if (isRunning())
        return;
    // Set before the thread starts, so a stop() right after cannot be lost.
    running = true;
    start();
}

void COMPortThread::stop()
{
    {
        std::lock_guard<std::mutex> guard(wakeMutex);
        running = false;
    }
    wake.notify_all();
    wait();
}

bool COMPortThread::waitPeriod()
{
    std::unique_lock<std::mutex> guard(wakeMutex);
    wake.wait_for(guard, std::chrono::seconds(1), [this] { return !running; });
    return running;
}

void COMPortThread::run()
{
    do {
        const ComPortList ports = listPorts();
        QStringList texts = sortedTexts(ports);
        if (texts == knownTexts)
            continue;
        knownTexts = std::move(texts);
        emit COM_signal(ports);
    } while (waitPeriod());
}
