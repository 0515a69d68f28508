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
// The smallest screen the pages are laid out for without sideways scrolling.
inline const QSize smallLaptopScreen(1280, 720);

// The screen a test runs on: NIMBO_TEST_SCREEN ("1366x768") when CTest sets it, so one test
// program checks the same on several screens; `fallback` otherwise.
inline QSize screenUnderTest(QSize fallback)
{
    const QList<QByteArray> parts = qgetenv("NIMBO_TEST_SCREEN").split('x');
    bool wide = false, high = false;
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&wide), parts[1].toInt(&high)) : QSize();
    return wide && high ? size : fallback;
}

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
