// Faults of the device, the link and the disk during a live, logging session of the whole tool:
// the real main window against the simulator on loopback (or a pseudo-terminal) and real data
// files. For every fault the window keeps serving its event loop, the technician reads the right
// message, and the data files hold exactly one row per second the tool logged, each row field by
// field what the tool showed at its tick, with its raw companion line beside it.
#include "Client.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "GuiLatencyProbe.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSessionTestAccess.h"
#include "LogFamily.h"
#include "LogFileRows.h"
#include "LogText.h"
#include "Logging.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "PlaceholderPattern.h"
#include "PlaceholderText.h"
#include "SettingsSandbox.h"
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
#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace {
const QString interfacePassword = "123456";
QString text(const char* keyword) { return Language::instance().translate(keyword); }

// What goes wrong. Sim: the simulator's control command; the others act on the link or the disk.
enum class Fault { Sim, PullSerial, LogFileIsDirectory, LogFolderRemoved, DiskFull, WriteCutShort };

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

// The provider's ticks as the GUI thread receives them, with the snapshot each one handed out (and
// logged); a tick without a new snapshot logs nothing and is only counted. Lets a test act right after a tick, a whole
// period before the next, so that it knows exactly which tick was the last before its action and which the first after.
class TickLog : public QObject {
public:
    explicit TickLog(dataProvider* provider)
    {
        connect(
            provider, &dataProvider::data_provided, this,
            [this](const MeasurementSnapshot& data) {
                ++count_;
                snapshots_.append(data);
            },
            Qt::QueuedConnection);
        connect(
            provider, &dataProvider::data_not_updated, this, [this] { ++missed_; }, Qt::QueuedConnection);
    }
    qsizetype count() const { return count_; }
    // Every tick, with or without a new snapshot.
    qsizetype cycles() const { return count_ + missed_; }
    const QList<MeasurementSnapshot>& snapshots() const { return snapshots_; }

    // Waits for a tick and returns the second it stamped, once one arrives early enough in its
    // second (ticks fall near the middle of a wall-clock second) that the next is far off.
    QDateTime afterTick()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QCoreApplication::processEvents();
            const qsizetype before = count_;
            if (!QTest::qWaitFor([&] { return count_ > before; }, eventTimeoutMs))
                return {};
            const QDateTime now = QDateTime::currentDateTime();
            const int ms = now.time().msec();
            if (ms >= 450 && ms < 900)
                return now.addMSecs(-ms);
        }
        return {};
    }

private:
    qsizetype count_ = 0;
    qsizetype missed_ = 0;
    QList<MeasurementSnapshot> snapshots_;
};

// The stamps the last tick before `moment` may carry: one, unless the moment raced a tick.
QList<QDateTime> lastTickBefore(const QDateTime& moment)
{
    const int ms = moment.time().msec();
    const QDateTime second = moment.addMSecs(-ms);
    if (ms >= 700)
        return {second};
    if (ms < 400)
        return {second.addSecs(-1)};
    return {second.addSecs(-1), second};
}

// The data files of a chosen file's family in the order a run fills them: the file itself, then
// its numbered members.
QStringList familyFiles(const QString& chosen)
{
    const QFileInfo info(chosen);
    const QString stem = info.completeBaseName();
    QMap<int, QString> numbered;
    for (const QString& name : QDir(info.path()).entryList({stem + "_*.csv"}, QDir::Files)) {
        bool number = false;
        const int n = name.mid(stem.size() + 1).chopped(4).toInt(&number);
        if (number)
            numbered.insert(n, info.path() + '/' + name);
    }
    QStringList files;
    if (info.exists())
        files.append(chosen);
    return files + numbered.values();
}

// The fields of a data row and of a raw line as the writer renders a snapshot (comma mode).
QStringList dataFields(const MeasurementSnapshot& s)
{
    return (LogText::getValueFromDict(s.DataDict, true, false, true) + ','
            + LogText::getValueFromDict(s.ParamDict, true, false, false))
        .split(',');
}
QStringList rawFields(const MeasurementSnapshot& s)
{
    return LogText::getZelRawFromDict(s.ZelRawDict, true).split(',');
}

// Every row of the files, in order, against what the provider handed out: 29 fields, the values
// numbers, each field what the tool had at some tick (a row is never garbled or half written),
// and beside every data row its raw line with the same stamp. Appends the stamps; returns what
// is wrong, or nothing.
QString checkRows(const QStringList& files, const QList<MeasurementSnapshot>& provided, QList<QDateTime>& stamps)
{
    QList<QStringList> expectedData;
    QList<QStringList> expectedRaw;
    for (const MeasurementSnapshot& snapshot : provided) {
        if (!expectedData.contains(dataFields(snapshot)))
            expectedData.append(dataFields(snapshot));
        if (!expectedRaw.contains(rawFields(snapshot)))
            expectedRaw.append(rawFields(snapshot));
    }
    if (expectedData.isEmpty())
        return "no tick was seen";
    // The field that differs from the nearest rendering, for the message.
    const auto mismatch = [](const QStringList& fields, const QList<QStringList>& expected) -> QString {
        if (expected.contains(fields))
            return {};
        const QStringList& first = expected.first();
        if (fields.size() != first.size())
            return QString("%1 fields instead of %2").arg(fields.size() + 2).arg(first.size() + 2);
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i] != first[i])
                return QString("field %1 is '%2', the tool had '%3'").arg(i + 2).arg(fields[i], first[i]);
        return "no tick had these values";
    };
    for (const QString& file : files) {
        const testsupport::LogFileText data = testsupport::readLogFile(file);
        const testsupport::LogFileText raw = testsupport::readLogFile(LogFamily::companion(file));
        if (!data.endsWithLineEnd || !data.onlyCrLf || !raw.endsWithLineEnd || !raw.onlyCrLf)
            return file + ": a line is not ended by CR LF";
        if (data.lines.isEmpty() || !data.lines[0].startsWith(text("LogTimeFormatComma").split(',').value(0)))
            return file + ": no header";
        if (raw.lines.size() != data.lines.size())
            return QString("%1: %2 raw lines for %3 data lines").arg(file).arg(raw.lines.size()).arg(data.lines.size());
        for (qsizetype i = 1; i < data.lines.size(); ++i) {
            const QStringList fields = data.lines[i].split(',');
            const QDateTime stamp = testsupport::rowStamp(data.lines[i], ',');
            const QString where = QString("%1 row %2: ").arg(QFileInfo(file).fileName()).arg(i);
            if (fields.size() != 29 || !stamp.isValid())
                return where + QString("%1 fields: %2").arg(fields.size()).arg(data.lines[i]);
            for (qsizetype value = 2; value < 18; ++value) {
                bool number = false;
                fields[value].toDouble(&number);
                if (!number && fields[value] != "nan" && fields[value] != "inf" && fields[value] != "-inf")
                    return where + "value '" + fields[value] + "' is no number";
            }
            if (const QString wrong = mismatch(fields.mid(2), expectedData); !wrong.isEmpty())
                return where + wrong;
            const QStringList rawLine = raw.lines[i].split(',');
            if (rawLine.size() != 19 || testsupport::rowStamp(raw.lines[i], ',') != stamp)
                return where + "raw line " + raw.lines[i];
            if (const QString wrong = mismatch(rawLine.mid(2), expectedRaw); !wrong.isEmpty())
                return where + "raw " + wrong;
            stamps.append(stamp);
        }
    }
    return {};
}

// The stamps are every second from `first` on, each once, ending at one of `last`. With
// `measurementsMissed` (the device gave no complete poll for a while), the seconds without one
// have no row: the stamps then only rise, none twice.
QString accountsForEverySecond(const QList<QDateTime>& stamps, const QDateTime& first, const QList<QDateTime>& last,
                               bool measurementsMissed)
{
    if (stamps.isEmpty())
        return "no rows";
    if (stamps.first() != first)
        return "first row " + stamps.first().toString(Qt::ISODate) + ", logging started for "
               + first.toString(Qt::ISODate);
    if (measurementsMissed) {
        for (qsizetype i = 1; i < stamps.size(); ++i)
            if (stamps[i - 1].secsTo(stamps[i]) < 1)
                return QString("row %1 at %2 follows %3")
                    .arg(i)
                    .arg(stamps[i].toString(Qt::ISODate), stamps[i - 1].toString(Qt::ISODate));
    } else if (const QString gap = testsupport::stampGap(stamps); !gap.isEmpty()) {
        return gap;
    }
    // Without measurements at the end, the last row is that of the last one.
    const bool lastInPlace = measurementsMissed ? stamps.last() <= last.last() : last.contains(stamps.last());
    if (!lastInPlace)
        return "last row " + stamps.last().toString(Qt::ISODate) + ", logging ended after "
               + last.last().toString(Qt::ISODate);
    return {};
}
}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;
    testsupport::TestPart part;
    rlimit fileSizeLimit_{};

    static double labelValue(NimboGUI& window, const char* name)
    {
        auto* label = window.outputNumerical()->findChild<QLabel*>(name);
        return label ? label->text().toDouble() : qQNaN();
    }
    static QString console(NimboGUI& window) { return window.console()->toPlainText(); }

    // Fills in the connection panel and logs in at level 3, as the technician does.
    static void login(NimboGUI& window, nimbo::sim::Simulator& sim, bool serial)
    {
        ConnectionFrame& frame = *window.connectionFrame;
        frame.ConnectionTypeDropDownLabel->dropDown->setCurrentIndex(serial ? 0 : 1);
        Language::instance().current_connection_type = serial ? 1 : 2;
        if (serial) {
            frame.PortsDropDownLabel->dropDown->setEditText(QString::fromStdString(sim.ptyPath()));
            frame.unitTextBox->lineEdit->setText("18");
        } else {
            frame.ipAddressTextBox->lineEdit->setText("127.0.0.1");
            frame.tcpPortTextBox->lineEdit->setText(QString::number(sim.tcpPort()));
        }
        frame.GUIPasswordBox->lineEdit->setText(interfacePassword);
        frame.levelPasswordBox->lineEdit->setText("LEVEL3");
        QTest::mouseClick(frame.loginButton, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(window.tabs->isTabEnabled(1),
                                  qPrintable(frame.NimboErrorMessageField->text() + " / " + console(window)),
                                  eventTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(labelValue(window, "value_Hs") > 5.0, eventTimeoutMs);
    }

    // Right after a tick, the logging panel's button with `path` as the file chosen: returns the
    // stamp of that tick, the last one before the click.
    static QDateTime clickLoggingButtonAfterTick(NimboGUI& window, TickLog& ticks, const QString& path)
    {
        Logging& panel = *window.menu()->logging;
        panel.setFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
        const QDateTime tick = ticks.afterTick();
        if (tick.isValid())
            QTest::mouseClick(panel.startLoggingButton, Qt::LeftButton);
        return tick;
    }

    // The kernel cuts a write short once the file would pass `bytes`, as a full disk does part-way.
    void limitFileSize(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = fileSizeLimit_;
        small.rlim_cur = bytes;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    void unlimitFileSize() { setrlimit(RLIMIT_FSIZE, &fileSizeLimit_); }

private slots:
    void initTestCase()
    {
        configDir.redirect();
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &fileSizeLimit_), 0);
    }
    void cleanup() { unlimitFileSize(); }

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
        QTest::addColumn<qint64>("sizeLimit");  // of the log files; small: roll-overs during the fault

        const QString stale = text("WarnStaleData");
        const QString csvFailed = text("WarnCSVOpen");
        const qint64 full = LogFamily::sizeLimit;
        QTest::newRow("device silent") << Fault::Sim << "silent on"
                                       << "" << stale << ""
                                       << "ErrStaleData" << 2 << 200 << full;
        for (int block = 0; block < 3; ++block)
            QTest::addRow("exception on read block %d", block)
                << Fault::Sim << QString("exception %1 on").arg(block) << "" << stale << ""
                << "ErrStaleData" << 2 << 200 << full;
        QTest::newRow("TCP peer closed") << Fault::Sim << "close"
                                         << ""
                                         << ""
                                         << ""
                                         << "ErrLostTCPPort" << 2 << 200 << full;
        QTest::newRow("serial device removed") << Fault::PullSerial << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "ErrLostCOMPort" << 2 << 200 << full;
        // The replies come after the time-out; once they are in time again, each answer must
        // belong to its own request.
        QTest::newRow("late replies") << Fault::Sim << "latency 500"
                                      << "latency 0" << stale << ""
                                      << "" << 30 << 200 << full;
        QTest::newRow("another device") << Fault::Sim << "serial 7654321"
                                        << ""
                                        << ""
                                        << ""
                                        << "ErrWrongNimbo" << 2 << 200 << full;
        QTest::newRow("NaN real") << Fault::Sim << "float 2 nan"
                                  << "release 2"
                                  << ""
                                  << "N/A"
                                  << "" << 2 << 200 << full;
        QTest::newRow("+Inf real") << Fault::Sim << "float 2 inf"
                                   << "release 2"
                                   << ""
                                   << "N/A"
                                   << "" << 2 << 200 << full;
        QTest::newRow("-Inf serial number") << Fault::Sim << "float 74 -inf"
                                            << "release 74"
                                            << "hold no integer"
                                            << ""
                                            << "" << 2 << 200 << full;
        QTest::newRow("code outside its table") << Fault::Sim << "input 39 999"
                                                << "release 39"
                                                << "outside its table"
                                                << ""
                                                << "" << 2 << 200 << full;
        QTest::newRow("300 ms latency") << Fault::Sim << "latency 300"
                                        << "latency 0"
                                        << ""
                                        << ""
                                        << "" << 2 << 1000 << full;
        QTest::newRow("log file is a directory") << Fault::LogFileIsDirectory << ""
                                                 << "" << csvFailed << ""
                                                 << "" << 2 << 200 << full;
        QTest::newRow("log folder removed") << Fault::LogFolderRemoved << ""
                                            << "" << csvFailed << ""
                                            << "" << 2 << 200 << full;
        // The rows held through the fault fill several numbered files once it is over.
        QTest::newRow("log folder removed, roll-over") << Fault::LogFolderRemoved << ""
                                                       << "" << csvFailed << ""
                                                       << "" << 2 << 200 << qint64(1500);
        QTest::newRow("disk full") << Fault::DiskFull << ""
                                   << "" << csvFailed << ""
                                   << "" << 2 << 200 << full;
        QTest::newRow("write cut short part-way") << Fault::WriteCutShort << ""
                                                  << "" << csvFailed << ""
                                                  << "" << 2 << 200 << full;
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
        QFETCH(qint64, sizeLimit);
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
        NimboGUI window(*qApp, 1, testDurations(maxStalePolls));
        Client& client = window.client;
        client.set_response_timeout(std::chrono::milliseconds(responseTimeoutMs));
        client.set_log_size_limit(sizeLimit);
        ConnectionFrame& frame = *window.connectionFrame;
        login(window, *sim, serial);
        TickLog ticks(&LiveSessionTestAccess::measurementProvider(*window.liveSession()));
        // When the session ends, on the GUI thread: logging is off from then on.
        QDateTime sessionEnd;
        QObject endWatch;
        connect(&frame, &ConnectionFrame::loginInfoSignalTabs, &endWatch, [&sessionEnd](int, bool loggedIn) {
            if (!loggedIn && !sessionEnd.isValid())
                sessionEnd = QDateTime::currentDateTime();
        });

        // Logging on through the panel, as the technician starts it, right after a tick.
        const QDateTime beforeLogging = clickLoggingButtonAfterTick(window, ticks, logPath);
        QVERIFY(beforeLogging.isValid());
        QVERIFY(client.get_is_logging());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logRowStamps(logPath).size() >= 2, eventTimeoutMs);

        window.console()->clear();
        testsupport::GuiLatencyProbe probe;
        probe.start();

        // The fault.
        const QString aside = logPath + ".aside";
        const QString folderAside = folder + ".aside";
        switch (fault) {
        case Fault::Sim: QVERIFY(sim->command(command.toStdString())); break;
        case Fault::PullSerial: sim.reset(); break;  // the far end of the line disappears
        case Fault::LogFileIsDirectory:
            QVERIFY(QFile::rename(logPath, aside));
            QVERIFY(QDir().mkdir(logPath));
            break;
        case Fault::LogFolderRemoved: QVERIFY(QDir().rename(folder, folderAside)); break;
        case Fault::DiskFull:
            // Every write to /dev/full fails with "no space left on device".
            QVERIFY(QFile::rename(logPath, aside));
            QVERIFY(QFile::link("/dev/full", logPath));
            break;
        case Fault::WriteCutShort: limitFileSize(rlim_t(QFileInfo(logPath).size() + 40)); break;
        }

        if (!consoleText.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(console(window).contains(consoleText), qPrintable(console(window)),
                                      eventTimeoutMs);
        if (!hsShown.isEmpty()) {
            auto* hs = window.outputNumerical()->findChild<QLabel*>("value_Hs");
            QTRY_COMPARE_WITH_TIMEOUT(hs->text(), hsShown, eventTimeoutMs);
        }
        QList<QDateTime> stamps;  // of every row, in order
        if (fault == Fault::LogFolderRemoved) {
            // The rows written before the folder went; the files go with it.
            QCoreApplication::processEvents();
            const QString wrong = checkRows(familyFiles(folderAside + "/nimbo.csv"), ticks.snapshots(), stamps);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            QVERIFY(QDir(folderAside).removeRecursively());
        }

        QList<QDateTime> lastLogged;
        if (!logout.isEmpty()) {
            // The stale-data text gives its counts.
            const QRegularExpression said = testsupport::placeholderPattern(text(logout.toLatin1().constData()));
            QTRY_VERIFY2_WITH_TIMEOUT(said.match(frame.NimboErrorMessageField->text()).hasMatch(),
                                      qPrintable(frame.NimboErrorMessageField->text()), eventTimeoutMs);
            QVERIFY(sessionEnd.isValid());
            lastLogged = lastTickBefore(sessionEnd);
            QVERIFY(!frame.login_OK);
            QVERIFY(!client.connected());
            QVERIFY(!client.get_is_logging());
            for (int tab = 1; tab < 6; ++tab)
                QVERIFY(!window.tabs->isTabEnabled(tab));
        } else {
            // The session rides the fault out: a few ticks with it, then it ends.
            const qsizetype ticksBefore = ticks.cycles();
            QTRY_VERIFY_WITH_TIMEOUT(ticks.cycles() >= ticksBefore + 2, eventTimeoutMs);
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
            case Fault::WriteCutShort: unlimitFileSize(); break;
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
            const qsizetype ticksHealed = ticks.count();
            QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= ticksHealed + 2, eventTimeoutMs);
            // The logout right after a tick: that tick's row is the last.
            const QDateTime last = ticks.afterTick();
            QVERIFY(last.isValid());
            QTest::mouseClick(frame.loginButton, Qt::LeftButton);  // logout
            lastLogged = {last};
            QTRY_VERIFY(!window.tabs->isTabEnabled(1));
        }
        QVERIFY2(probe.worstGapMs() < hangBoundMs, qPrintable(QString::number(probe.worstGapMs()) + " ms"));
        QCOMPARE(client.queued_log_rows(), size_t(0));
        QVERIFY2(!console(window).contains(text("WarnCSVRowsLeft").left(12)), qPrintable(console(window)));

        // Every second from the first tick with logging on to the last, once, field by field.
        QCoreApplication::processEvents();
        const QStringList files = familyFiles(logPath);
        if (sizeLimit < LogFamily::sizeLimit)
            QVERIFY2(files.size() >= 3, qPrintable(files.join(", ")));
        const QString wrong = checkRows(files, ticks.snapshots(), stamps);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Polls that time out, fail or cannot be decoded bring no measurement; at 300 ms an answer
        // a poll of three takes about a whole period, so now and then a second has none either.
        const bool measurementsMissed =
            fault == Fault::Sim && !command.startsWith("float 2") && command != "serial 7654321";
        const QString unaccounted =
            accountsForEverySecond(stamps, beforeLogging.addSecs(1), lastLogged, measurementsMissed);
        QVERIFY2(unaccounted.isEmpty(), qPrintable(unaccounted));
    }

    // Logging stopped on a file that cannot be written and started on another: the other file
    // gets its rows at every tick, and the first file's rows follow once it works again; between
    // them every second the tool logged, each once.
    void restartOnAnotherFileWhileWritesFail()
    {
        if (!part.takesNextRow())
            QSKIP("run by another part of the matrix");
        QTemporaryDir work;
        const QString stuck = work.filePath("stuck.csv");
        const QString other = work.filePath("other.csv");
        std::string error;
        std::unique_ptr<nimbo::sim::Simulator> sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
        NimboGUI window(*qApp, 1, testDurations(2));
        Client& client = window.client;
        client.set_response_timeout(std::chrono::milliseconds(200));
        login(window, *sim, false);
        TickLog ticks(&LiveSessionTestAccess::measurementProvider(*window.liveSession()));

        const QDateTime beforeLogging = clickLoggingButtonAfterTick(window, ticks, stuck);
        QVERIFY(beforeLogging.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logRowStamps(stuck).size() >= 2, eventTimeoutMs);
        QVERIFY(QFile::rename(stuck, stuck + ".aside"));
        QVERIFY(QDir().mkdir(stuck));
        QTRY_VERIFY2_WITH_TIMEOUT(console(window).contains(text("WarnCSVOpen")), qPrintable(console(window)),
                                  eventTimeoutMs);

        // Stop, then start on the other file, both between two ticks.
        Logging& panel = *window.menu()->logging;
        const QDateTime lastOnStuck = ticks.afterTick();
        QVERIFY(lastOnStuck.isValid());
        QTest::mouseClick(panel.startLoggingButton, Qt::LeftButton);
        QVERIFY(!client.get_is_logging());
        panel.setFileChooser([other](QWidget*, const QString&, const QString&) { return other; });
        QTest::mouseClick(panel.startLoggingButton, Qt::LeftButton);
        QVERIFY(client.get_is_logging());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logRowStamps(other).size() >= 3, eventTimeoutMs);
        QVERIFY(client.queued_log_rows() > 0);  // the stuck file's rows still wait

        QVERIFY(QDir().rmdir(stuck));
        QVERIFY(QFile::rename(stuck + ".aside", stuck));
        QTRY_VERIFY_WITH_TIMEOUT(client.queued_log_rows() == 0, eventTimeoutMs);
        const QDateTime lastOnOther = ticks.afterTick();
        QVERIFY(lastOnOther.isValid());
        QTest::mouseClick(window.connectionFrame->loginButton, Qt::LeftButton);  // logout
        QTRY_VERIFY(!window.tabs->isTabEnabled(1));

        QCoreApplication::processEvents();
        for (const auto& [file, first, last] : {std::tuple{stuck, beforeLogging.addSecs(1), lastOnStuck},
                                                std::tuple{other, lastOnStuck.addSecs(1), lastOnOther}}) {
            QList<QDateTime> stamps;
            const QString wrong = checkRows({file}, ticks.snapshots(), stamps);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            const QString unaccounted = accountsForEverySecond(stamps, first, {last}, false);
            QVERIFY2(unaccounted.isEmpty(), qPrintable(file + ": " + unaccounted));
        }
    }

    // Rows that still cannot be written when the session ends are reported in the status box with
    // their count and file: at a logout they are kept for the next logging run, at the close lost.
    void rowsQueuedAtTheEnd_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("logout") << false;
        QTest::newRow("close") << true;
    }
    void rowsQueuedAtTheEnd()
    {
        if (!part.takesNextRow())
            QSKIP("run by another part of the matrix");
        QFETCH(bool, close);
        QTemporaryDir work;
        const QString folder = work.filePath("stick");
        QVERIFY(QDir().mkpath(folder));
        const QString logPath = folder + "/nimbo.csv";
        std::string error;
        std::unique_ptr<nimbo::sim::Simulator> sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
        NimboGUI window(*qApp, 1, testDurations(2));
        Client& client = window.client;
        client.set_response_timeout(std::chrono::milliseconds(200));
        login(window, *sim, false);
        TickLog ticks(&LiveSessionTestAccess::measurementProvider(*window.liveSession()));

        const QDateTime beforeLogging = clickLoggingButtonAfterTick(window, ticks, logPath);
        QVERIFY(beforeLogging.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logRowStamps(logPath).size() >= 2, eventTimeoutMs);
        QVERIFY(QDir().rename(folder, folder + ".pulled"));  // the stick is pulled
        QTRY_VERIFY2_WITH_TIMEOUT(console(window).contains(text("WarnCSVOpen")), qPrintable(console(window)),
                                  eventTimeoutMs);
        const qsizetype ticksBefore = ticks.count();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= ticksBefore + 2, eventTimeoutMs);

        const QDateTime lastLogged = ticks.afterTick();
        QVERIFY(lastLogged.isValid());
        if (close)
            window.close();
        else
            QTest::mouseClick(window.connectionFrame->loginButton, Qt::LeftButton);  // logout
        QTRY_VERIFY(!window.tabs->isTabEnabled(1));

        // The rows written before the stick went, then one reported row for each later second.
        QCoreApplication::processEvents();
        QList<QDateTime> stamps;
        const QString wrong = checkRows({folder + ".pulled/nimbo.csv"}, ticks.snapshots(), stamps);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(stamps.first(), beforeLogging.addSecs(1));
        const qint64 unwritten = stamps.last().secsTo(lastLogged);
        QVERIFY(unwritten >= 2);
        const QString reported = PlaceholderText::fill(text(close ? "WarnCSVRowsLost" : "WarnCSVRowsLeft"),
                                                       {logPath, QString::number(unwritten)});
        QVERIFY2(console(window).contains(reported), qPrintable(reported + " / " + console(window)));
        QCOMPARE(console(window).count(text(close ? "WarnCSVRowsLeft" : "WarnCSVRowsLost").left(12)), 0);
        QCOMPARE(client.queued_log_rows() > 0, !close);
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
