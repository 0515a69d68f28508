// The tool as a technician runs it, for the CPU and memory soak (bench/output_cpu.sh): the main
// window on the Output tab, first idle and not connected, then connected to a sensor over TCP and
// showing its values, with the graph as full as an hour of values makes it. The client is
// connected directly; no password is involved.
// Prints "idle", "live" and "done" on their own lines as the phases begin and end, and the graph's
// size as "plot WIDTH HEIGHT" before "live".
// Usage: bench_output_live HOST PORT SECONDS_PER_PHASE
#include "COMPortThread.h"
#include "Client.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "Language.h"
#include "LiveSession.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"

#include <QChartView>

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {
void mark(const char* phase)
{
    std::fprintf(stderr, "%s\n", phase);  // standard output belongs to the tool's console
    std::fflush(stderr);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOST PORT SECONDS_PER_PHASE\n", argv[0]);
        return 2;
    }
    const QString host = argv[1], port = argv[2];
    const int phaseMs = QString(argv[3]).toInt() * 1000;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(NimboGUI::setup_color(Defines::edition));
    if (!Language::instance(Defines::edition).loaded())
        return 1;
    NimboGUI window(app, Defines::edition);
    window.show();
    window.tabs->setTabEnabled(2, true);
    window.tabs->setCurrentIndex(2);
    bool live = false;  // the first snapshot was shown

    QTimer::singleShot(3000, [&] {
        mark("idle");
        QTimer::singleShot(phaseMs, [&] {
            // The idle phase ends here: the login and the hour of points below are neither idle nor live.
            mark("idle done");
            // What a login leaves behind: connected, logged in, the serial port watch stopped.
            window.client.connect_tcp(host, port);
            window.connectionFrame->login_OK = true;
            window.connectionFrame->com_port_thread->stop();
            if (!window.client.connected()) {
                mark("cannot connect");
                app.exit(1);
                return;
            }
            // Measure from the first snapshot shown on.
            QObject::connect(
                window.liveSession(), &LiveSession::measurementProvided, &app,
                [&](const MeasurementSnapshot& data) {
                    if (std::exchange(live, true))
                        return;
                    // An hour of points, so each snapshot from here on drops one and adds one.
                    OutputNumerical& page = *window.outputNumerical();
                    for (int i = 0; i < OutputNumerical::maxNbValues; ++i)
                        page.setData(data.DataDict, data.ParamDict);
                    const QSize plot = page.findChild<QChartView*>("plotView")->size();
                    std::fprintf(stderr, "plot %d %d\n", plot.width(), plot.height());
                    mark("live");
                    QTimer::singleShot(phaseMs, [&] {
                        mark("done");
                        // Stay a moment, so the script reads the final CPU time of a running process.
                        QTimer::singleShot(3000, &window, &QWidget::close);
                    });
                },
                Qt::QueuedConnection);
        });
    });
    return app.exec();
}
