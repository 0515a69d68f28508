#include "Defines.h"
#include "Language.h"
#include "NimboGUI.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <iostream>

namespace {
// Qt 6 already makes the process per-monitor DPI aware; calling SetProcessDpiAwareness ourselves
// would make Qt's own call fail. Graphs keep the screen's real resolution by not rounding the
// scale factor.
void make_dpi_aware()
{
#ifdef Q_OS_WIN
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}
}  // namespace

int main(int argc, char** argv)
{
    make_dpi_aware();
    // The tool takes no command-line options: only the program name reaches Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(NimboGUI::setup_color(Defines::edition));

    Language& language = Language::instance(Defines::edition);
    if (!language.loaded()) {
        const QString message = QString("The language table %1 cannot be read (%2). The program cannot run without it.")
                                    .arg(language.filePathLanguages(), language.loadError());
        std::cerr << message.toStdString() << std::endl;
        // Nobody could see or close a box on the offscreen platform (headless runs, tests).
        if (QGuiApplication::platformName() != "offscreen")
            QMessageBox::critical(nullptr, "nimbo", message);
        return 1;
    }

    NimboGUI window(app, Defines::edition);
    window.show();
    return app.exec();
}
