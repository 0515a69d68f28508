// Start-up time of the tool: process launch to main window shown (the same steps as main()).
#include "Defines.h"
#include "Language.h"
#include "NimboGUI.h"
#include "StartupProbe.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(NimboGUI::setup_color(Defines::edition));
    if (!Language::instance(Defines::edition).loaded())
        return 1;
    NimboGUI window(app, Defines::edition);
    StartupProbe probe(window);
    window.show();
    return app.exec();
}
