// The floor for the output page's CPU and memory soak (bench/output_cpu.sh): a bare Qt Charts
// window doing the least the page must do once a second: 39 labels get new texts and one line
// series of 3601 points is replaced as a whole, the x axis following it.
// Prints "live" and "done" on their own lines as the measured phase begins and ends.
// Usage: bench_graph_floor SECONDS [PLOT_WIDTH PLOT_HEIGHT]
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QStyleFactory>
#include <QTimer>
#include <QValueAxis>
#include <QWidget>
#include <cmath>
#include <cstdio>

namespace {
void mark(const char* phase)
{
    std::fprintf(stderr, "%s\n", phase);
    std::fflush(stderr);
}
constexpr int points = 3601;
constexpr int labels = 39;  // 16 values, 23 device fields
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS [PLOT_WIDTH PLOT_HEIGHT]\n", argv[0]);
        return 2;
    }
    const int phaseMs = QString(argv[1]).toInt() * 1000;
    const QSize plotSize = argc == 4 ? QSize(QString(argv[2]).toInt(), QString(argv[3]).toInt()) : QSize(1000, 400);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));

    QWidget window;
    auto* grid = new QGridLayout(&window);
    QList<QLabel*> valueLabels;
    for (int i = 0; i < labels; ++i) {
        valueLabels.append(new QLabel("0", &window));
        grid->addWidget(valueLabels.last(), i % 20, i / 20);
    }
    auto* chart = new QChart;
    chart->legend()->hide();
    auto* series = new QLineSeries(chart);
    chart->addSeries(series);
    auto* axisX = new QValueAxis(chart);
    auto* axisY = new QValueAxis(chart);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    axisY->setRange(26, 46);
    auto* view = new QChartView(chart, &window);
    view->setFixedSize(plotSize);
    grid->addWidget(view, 20, 0, 1, 2);
    window.show();

    QList<QPointF> data;
    long long x = 0;
    auto next = [&] {
        ++x;
        return QPointF(double(x), 40 + std::sin(double(x) / 300.0));
    };
    for (int i = 0; i < points; ++i)
        data.append(next());

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (int i = 0; i < labels; ++i)
            valueLabels[i]->setText(QString::number(40 + std::sin(double(x + i)), 'f', 3));
        data.removeFirst();
        data.append(next());
        series->replace(data);
        axisX->setRange(data.first().x(), data.last().x());
    });
    QTimer::singleShot(3000, [&] {
        tick.start(1000);
        mark("live");
        QTimer::singleShot(phaseMs, [&] {
            mark("done");
            QTimer::singleShot(3000, &window, &QWidget::close);
        });
    });
    return app.exec();
}
