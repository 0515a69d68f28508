#include "ConnectionFrame.h"
#include "Defines.h"
#include "Language.h"
#include "LinkArguments.h"
#include "NimboGUI.h"
#include "Version.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <iostream>

namespace {

std::string usage()
{
    return "usage: nimbo [--tcp HOST[:PORT] | --rtu DEVICE] [--unit N]\n"
           "  Starts the service tool. The options fill in the connection panel, which logs in over\n"
           "  TCP ports 1-7999; nothing is sent to the sensor before Login is pressed.\n"
           "  Passwords are typed in the window: no option takes them.\n"
           + LinkArguments::help().toStdString()
           + "  --version          print the version and exit\n"
             "  -h, --help         show this text and exit\n";
}

struct StartArguments {
    LinkArguments link;
    bool help = false;
    bool version = false;
    QString error;  // non-empty: the window must not open
};

// Read before Qt starts, so that --version and --help work without a display.
StartArguments readArguments(int argc, char** argv)
{
    StartArguments result;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == "-h" || argument == "--help") {
            result.help = true;
            return result;
        }
        if (argument == "--version") {
            result.version = true;
            return result;
        }
        if (!LinkArguments::isOption(argument)) {
            result.error = "unknown argument " + argument;
            return result;
        }
        if (i + 1 >= argc) {
            result.error = argument + " needs a value";
            return result;
        }
        if (!result.link.take(argument, QString::fromLocal8Bit(argv[++i]), &result.error))
            return result;
    }
    // A prefill the connection panel could never log in with is refused here, where the user can
    // still see why.
    if (result.link.useTcp() && result.link.tcpPort().toInt() >= ConnectionFrame::tcpPortLimit)
        result.error = "the connection panel logs in over TCP ports 1-7999 only, not " + result.link.tcpPort();
    return result;
}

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
    const StartArguments arguments = readArguments(argc, argv);
    if (arguments.help) {
        std::cout << usage();
        return 0;
    }
    if (arguments.version) {
        std::cout << Version::text("nimbo").toStdString() << '\n';
        return 0;
    }
    if (!arguments.error.isEmpty()) {
        std::cerr << "nimbo: " << arguments.error.toStdString() << "\n\n" << usage();
        return 2;
    }

    make_dpi_aware();
    // Qt's own options are not offered: only the program name reaches Qt.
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
    window.connectionFrame->prefill(arguments.link);
    window.show();
    return app.exec();
}
