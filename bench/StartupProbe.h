#pragma once
// Shared by the two start-up benchmark programs: prints the milliseconds from the launch time
// the driver script passes in NIMBO_BENCH_T0 (CLOCK_REALTIME, ns) to the first expose of the
// window, then quits.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

class StartupProbe : public QObject {
public:
    explicit StartupProbe(QWidget& window) : window_(window)
    {
        window_.winId();  // create the native window so its expose event can be watched
        window_.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !done_ && window_.windowHandle()->isExposed()) {
            done_ = true;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            const char* start = std::getenv("NIMBO_BENCH_T0");
            const double t0 = start ? std::atof(start) : 0;
            const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - t0) / 1e6;
            std::printf("%.1f\n", ms);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    bool done_ = false;
};
