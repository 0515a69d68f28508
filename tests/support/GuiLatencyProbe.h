#pragma once
// A hang check for GUI tests: a short timer on the GUI thread notes the longest gap between its
// ticks. A slot that blocks the event loop (a join, a wait on the bus) shows up as a long gap while
// the test waits for something with QTRY_* or QSignalSpy::wait, both of which run the loop.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace testsupport {

class GuiLatencyProbe : public QObject {
public:
    explicit GuiLatencyProbe(int intervalMs = 20)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { worst_ = std::max(worst_, since_.restart()); });
    }
    // Starts (or starts over) the measurement.
    void start()
    {
        worst_ = 0;
        since_.start();
        timer_.start();
    }
    // The longest time the GUI thread went without serving the timer, the running gap included.
    qint64 worstGapMs() const { return std::max(worst_, since_.isValid() ? since_.elapsed() : 0); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worst_ = 0;
};

}  // namespace testsupport
