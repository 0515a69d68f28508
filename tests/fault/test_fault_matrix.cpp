// Faults of the device, the link and the disk during a live, logging session of the whole tool:
// the real main window against the simulator on loopback (or a pseudo-terminal) and a real data
// file. For every fault the window keeps serving its event loop, the technician reads the right
// message, and the data file holds exactly one row per second the tool was logged in.
#include "Client.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "GuiLatencyProbe.h"
#include "Language.h"
#include "LineLabel.h"
#include "LogFileRows.h"
#include "Logging.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "TestPart.h"
#include "TestSimulator.h"
#include "dataProvider.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {
const QString interfacePassword = "123456";
QString text(const char* keyword) { return Language::instance().translate(keyword); }

// What goes wrong. Sim: the simulator's control command; the others act on the link or the disk.
enum class Fault { Sim, PullSerial, LogFileIsDirectory, LogFolderRemoved, DiskFull };

// The provider ticks once a second, so each row's stamp is a second of its own; everything else is
// shortened.
SessionDurations testDurations(int maxStalePolls)
{
    SessionDurations durations;
    durations.polling.period = std::chrono::milliseconds(1000);
    durations.polling.maxStalePolls = maxStalePolls;
    durations.login.connectWait = std::chrono::milliseconds(100);
    durations.login.passwordWait = std::chrono::milliseconds(2500);
    durations.identityStartDelay = std::chrono::milliseconds(200);
    durations.identityCheckPeriod = std::chrono::milliseconds(500);
    return durations;
}

// Generous: this is a hang check, not a speed target.
constexpr qint64 hangBoundMs = 2000;
constexpr int eventTimeoutMs = 20000;
}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject {
    Q_OBJECT
    QTemporaryDir configDir;
    testsupport::TestPart part;

    static double labelValue(NimboGUI& window, const char* name)
    {
        auto* label = window.outputNumerical()->findChild<QLabel*>(name);
        return label ? label->text().toDouble() : qQNaN();
    }
    static QString console(NimboGUI& window) { return window.menu()->debugOutput->toPlainText(); }

private slots:
    void initTestCase() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path()); }
    void cleanup()
    {
        Client::instance().end_session();
        Client::instance().set_response_timeout(std::nullopt);
    }

    void faultDuringLoggingSession_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("command");      // the simulator's fault command
        QTest::addColumn<QString>("heal");         // the command that ends it; empty: the session ends
        QTest::addColumn<QString>("consoleText");  // printed while the fault lasts
        QTest::addColumn<QString>("hsShown");      // the output page's Hs meanwhile; empty: not checked
        QTest::addColumn<QString>("logout");       // keyword of the logout message; empty: stays logged in
        QTest::addColumn<int>("maxStalePolls");
        QTest::addColumn<int>("responseTimeoutMs");

        const QString stale = text("WarnStaleData");
        const QString csvFailed = text("WarnCSVOpen");
        QTest::newRow("device silent") << Fault::Sim << "silent on"
                                       << "" << stale << ""
                                       << "ErrStaleData" << 2 << 200;
        for (int block = 0; block < 3; ++block)
            QTest::addRow("exception on read block %d", block)
                << Fault::Sim << QString("exception %1 on").arg(block) << "" << stale << ""
                << "ErrStaleData" << 2 << 200;
        QTest::newRow("TCP peer closed") << Fault::Sim << "close"
                                         << ""
                                         << ""
                                         << ""
                                         << "ErrLostTCPPort" << 2 << 200;
        QTest::newRow("serial device removed") << Fault::PullSerial << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "ErrLostCOMPort" << 2 << 200;
        // The replies come after the time-out; once they are in time again, each answer must
        // belong to its own request.
        QTest::newRow("late replies") << Fault::Sim << "latency 500"
                                      << "latency 0" << stale << ""
                                      << "" << 30 << 200;
        QTest::newRow("another device") << Fault::Sim << "serial 7654321"
                                        << ""
                                        << ""
                                        << ""
                                        << "ErrWrongNimbo" << 2 << 200;
        QTest::newRow("NaN real") << Fault::Sim << "float 2 nan"
                                  << "release 2"
                                  << ""
                                  << "N/A"
                                  << "" << 2 << 200;
        QTest::newRow("+Inf real") << Fault::Sim << "float 2 inf"
                                   << "release 2"
                                   << ""
                                   << "N/A"
                                   << "" << 2 << 200;
        QTest::newRow("-Inf serial number") << Fault::Sim << "float 74 -inf"
                                            << "release 74"
                                            << "hold no integer"
                                            << ""
                                            << "" << 2 << 200;
        QTest::newRow("code outside its table") << Fault::Sim << "input 39 999"
                                                << "release 39"
                                                << "outside its table"
                                                << ""
                                                << "" << 2 << 200;
        QTest::newRow("300 ms latency") << Fault::Sim << "latency 300"
                                        << "latency 0"
                                        << ""
                                        << ""
                                        << "" << 2 << 1000;
        QTest::newRow("log file is a directory") << Fault::LogFileIsDirectory << ""
                                                 << "" << csvFailed << ""
                                                 << "" << 2 << 200;
        QTest::newRow("log folder removed") << Fault::LogFolderRemoved << ""
                                            << "" << csvFailed << ""
                                            << "" << 2 << 200;
        QTest::newRow("disk full") << Fault::DiskFull << ""
                                   << "" << csvFailed << ""
                                   << "" << 2 << 200;
    }
    void faultDuringLoggingSession()
    {
        if (!part.takesNextRow())
            QSKIP("run by another part of the matrix");
        QFETCH(Fault, fault);
        QFETCH(QString, command);
        QFETCH(QString, heal);
        QFETCH(QString, consoleText);
        QFETCH(QString, hsShown);
        QFETCH(QString, logout);
        QFETCH(int, maxStalePolls);
        QFETCH(int, responseTimeoutMs);
        const bool serial = fault == Fault::PullSerial;

        QTemporaryDir work;
        const QString folder = work.filePath("logs");
        QVERIFY(QDir().mkpath(folder));
        const QString logPath = folder + "/nimbo.csv";

        nimbo::sim::SimulatorOptions options;
        options.rtuPty = serial;
        std::string error;
        std::unique_ptr<nimbo::sim::Simulator> sim = startTestSimulator(options, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
        Client& client = Client::instance();
        client.set_response_timeout(std::chrono::milliseconds(responseTimeoutMs));

        NimboGUI window(*qApp, 1, testDurations(maxStalePolls));
        ConnectionFrame& frame = *window.connectionFrame;
        frame.ConnectionTypeDropDownLabel->dropDown->setCurrentIndex(serial ? 0 : 1);
        Language::instance().current_connection_type = serial ? 1 : 2;
        if (serial) {
            frame.PortsDropDownLabel->dropDown->setEditText(QString::fromStdString(sim->ptyPath()));
            frame.unitTextBox->lineEdit->setText("18");
        } else {
            frame.ipAddressTextBox->lineEdit->setText("127.0.0.1");
            frame.tcpPortTextBox->lineEdit->setText(QString::number(sim->tcpPort()));
        }
        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText("LEVEL3");
        frame.loginButton->click();
        QTRY_VERIFY2_WITH_TIMEOUT(window.tabs->isTabEnabled(1),
                                  qPrintable(frame.NimboErrorMessageField->text() + " / " + console(window)),
                                  eventTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(labelValue(window, "value_Hs") > 5.0, eventTimeoutMs);

        // Logging on through the panel, as the technician starts it.
        Logging& panel = *window.menu()->logging;
        panel.setFileChooser([logPath](QWidget*, const QString&, const QString&) { return logPath; });
        const QDateTime loggingStart = QDateTime::currentDateTime();
        panel.startLoggingButton->click();
        QVERIFY(client.get_is_logging());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logRowStamps(logPath).size() >= 2, eventTimeoutMs);

        // Counted on this thread: a spy would record in the provider's thread while the test reads.
        qsizetype ticks = 0;
        QObject tickCounter;
        connect(window.outputNumerical()->provider.get(), &dataProvider::data_provided, &tickCounter,
                [&ticks] { ++ticks; }, Qt::QueuedConnection);
        window.menu()->debugOutput->clear();
        testsupport::GuiLatencyProbe probe;
        probe.start();

        // The fault.
        const QString aside = logPath + ".aside";
        const QString folderAside = folder + ".aside";
        QStringList rowsOfRemovedFolder;
        switch (fault) {
        case Fault::Sim: QVERIFY(sim->command(command.toStdString())); break;
        case Fault::PullSerial: sim.reset(); break;  // the far end of the line disappears
        case Fault::LogFileIsDirectory:
            QVERIFY(QFile::rename(logPath, aside));
            QVERIFY(QDir().mkdir(logPath));
            break;
        case Fault::LogFolderRemoved: QVERIFY(QDir().rename(folder, folderAside)); break;
        case Fault::DiskFull:
            // No file system of our own can be mounted in a test: the data file becomes a link to
            // /dev/full, where every write fails with "no space left on device".
            QVERIFY(QFile::rename(logPath, aside));
            QVERIFY(QFile::link("/dev/full", logPath));
            break;
        }

        if (!consoleText.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(console(window).contains(consoleText), qPrintable(console(window)),
                                      eventTimeoutMs);
        if (!hsShown.isEmpty()) {
            auto* hs = window.outputNumerical()->findChild<QLabel*>("value_Hs");
            QTRY_COMPARE_WITH_TIMEOUT(hs->text(), hsShown, eventTimeoutMs);
        }
        QList<QDateTime> earlierRows;  // rows of a data file the fault took away
        if (fault == Fault::LogFolderRemoved) {
            earlierRows = testsupport::logRowStamps(folderAside + "/nimbo.csv");
            QVERIFY(QDir(folderAside).removeRecursively());
        }

        QDateTime sessionEnd;
        if (!logout.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(frame.NimboErrorMessageField->text(), text(logout.toLatin1().constData()),
                                      eventTimeoutMs);
            sessionEnd = QDateTime::currentDateTime();
            QVERIFY(!frame.login_OK);
            QVERIFY(!client.connected);
            QVERIFY(!client.get_is_logging());
            for (int tab = 1; tab < 6; ++tab)
                QVERIFY(!window.tabs->isTabEnabled(tab));
        } else {
            // The session rides the fault out: a few ticks with it, then it ends.
            const qsizetype ticksBefore = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksBefore + 2, eventTimeoutMs);
            switch (fault) {
            case Fault::Sim:
                if (!heal.isEmpty())
                    QVERIFY(sim->command(heal.toStdString()));
                break;
            case Fault::PullSerial: break;
            case Fault::LogFileIsDirectory:
            case Fault::DiskFull:
                QVERIFY(QFile::remove(logPath) || QDir().rmdir(logPath));
                QVERIFY(QFile::rename(aside, logPath));
                break;
            case Fault::LogFolderRemoved: QVERIFY(QDir().mkpath(folder)); break;
            }
            if (fault == Fault::Sim) {
                // Fresh values reach the window again, each answer read for its own request.
                QVERIFY(sim->command("float 2 42.5"));
                QTRY_COMPARE_WITH_TIMEOUT(labelValue(window, "value_Hs"), 42.5, eventTimeoutMs);
            } else {
                QTRY_VERIFY2_WITH_TIMEOUT(console(window).contains(text("InfoCSVRecovered")),
                                          qPrintable(console(window)), eventTimeoutMs);
            }
            QVERIFY(frame.login_OK);
            QVERIFY(!console(window).contains(text("ErrStaleData")));
            if (consoleText != text("WarnStaleData"))
                QVERIFY2(!console(window).contains(text("WarnStaleData")), qPrintable(console(window)));
            const qsizetype ticksHealed = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= ticksHealed + 2, eventTimeoutMs);
            frame.loginButton->click();  // logout
            sessionEnd = QDateTime::currentDateTime();
            QTRY_VERIFY(!window.tabs->isTabEnabled(1));
        }
        QVERIFY2(probe.worstGapMs() < hangBoundMs, qPrintable(QString::number(probe.worstGapMs()) + " ms"));

        // One row per second from the start of the logging to the end of the session, none twice.
        QList<QDateTime> stamps = earlierRows + testsupport::logRowStamps(logPath);
        QVERIFY(stamps.size() >= 2);
        const QString gap = testsupport::stampGap(stamps);
        QVERIFY2(gap.isEmpty(), qPrintable(gap));
        const qint64 lead = loggingStart.secsTo(stamps.first());
        QVERIFY2(lead >= -1 && lead <= 2, qPrintable(QString::number(lead)));
        const qint64 tail = stamps.last().secsTo(sessionEnd);
        QVERIFY2(tail >= -1 && tail <= 2, qPrintable(QString::number(tail)));
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
