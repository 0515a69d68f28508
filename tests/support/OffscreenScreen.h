#pragma once
// A GUI test on a screen of a chosen size: the offscreen platform's own screen is 800 x 600, and
// the window's default geometry follows the screen. Call before the application object exists.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace testsupport {

inline void useOffscreenScreen(QSize size)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;  // a real screen is what it is
    const QString file = QDir::temp().filePath(QString("nimbo-screen-%1x%2-%3.json")
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(QCoreApplication::applicationPid()));
    QFile config(file);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file));
    config.write(QString(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.toLocal8Bit());
}

// A full-HD screen, the size the tool is mostly used on.
inline const QSize fullHdScreen(1920, 1080);
// A small laptop's screen, which the window must still fit.
inline const QSize laptopScreen(1366, 768);

}  // namespace testsupport

// QTEST_MAIN on a screen of the given size.
#define NIMBO_TEST_MAIN_ON_SCREEN(TestObject, screenSize)                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        testsupport::useOffscreenScreen(screenSize);                                                                   \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
