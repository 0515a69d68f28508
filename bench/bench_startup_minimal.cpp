// Reference for the start-up benchmark: a minimal Qt Widgets program showing one window.
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    QLabel window("minimal");
    StartupProbe probe(window);
    window.show();
    return app.exec();
}
