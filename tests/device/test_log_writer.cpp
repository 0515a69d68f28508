// The log writer: its text rules as pure functions, and its files on a real file system in
// temporary folders, including a folder that goes away and a write that runs out of room.
#include "Client.h"
#include "Defines.h"
#include "Language.h"
#include "LogFamily.h"
#include "LogFileRows.h"
#include "LogText.h"
#include "LogWriter.h"
#include "PlaceholderText.h"
#include "TestSimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(LogWriter::QueueEnd)

namespace {

MeasurementSnapshot sample(double hs = 37.5, double normTau = 0.25)
{
    MeasurementSnapshot s;
    for (qsizetype i = 0; i < Defines::outputValues.size(); ++i)
        s.DataDict.insert(Defines::outputValues[i], i == 0 ? hs : double(i));
    s.DataDict.insert("O2", -1.0);
    for (const QString& name : LogText::outputParamsLog)
        s.ParamDict.insert(name, name == "FirmwareVersion" ? SnapshotValue(QString("v4.0.4b12"))
                                 : name == "Unit"          ? SnapshotValue(1LL)
                                                           : SnapshotValue(QString("p")));
    for (const QString& name : Defines::zelRawValues)
        s.ZelRawDict.insert(name, name == "normTau" ? normTau : 0.5);
    return s;
}

GuiDateTime at(const QString& time) { return {"2024:03:15", time}; }

QString clock(int seconds)
{
    return QString("%1:%2:%3")
        .arg(12 + seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

QStringList lines(const QString& path) { return testsupport::logLines(path); }

void makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

}  // namespace

class TestLogWriter : public QObject {
    Q_OBJECT
    QStringList printed;
    LogWriter writer()
    {
        return LogWriter([this](const QString& text) { printed.append(text); });
    }
    static LogWriter::Settings settings(const QString& file, int granularity = 1, bool comma = true,
                                        bool validation = false)
    {
        return {file, comma, granularity, validation};
    }

private slots:
    void initTestCase() { QVERIFY(Language::instance(1).loaded()); }
    void init() { printed.clear(); }

    void fieldText_data()
    {
        QTest::addColumn<SnapshotValue>("value");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<bool>("keepDots");
        QTest::addColumn<QString>("text");
        QTest::newRow("real") << SnapshotValue(37.5) << true << false << "37.5";
        QTest::newRow("whole real") << SnapshotValue(-1.0) << true << false << "-1.0";
        QTest::newRow("small real") << SnapshotValue(1e-5) << true << false << "1e-05";
        QTest::newRow("large real") << SnapshotValue(2.5e16) << true << false << "2.5e+16";
        QTest::newRow("integer") << SnapshotValue(42LL) << true << false << "42";
        QTest::newRow("decimal comma") << SnapshotValue(37.5) << false << false << "37,5";
        QTest::newRow("firmware keeps its dots") << SnapshotValue(QString("v4.0.4b12")) << false << true << "v4.0.4b12";
        QTest::newRow("comma in a text, comma mode")
            << SnapshotValue(QString("Mix (A, B)")) << true << false << "Mix (A  B)";
        QTest::newRow("semicolon in a text") << SnapshotValue(QString("a;b")) << false << false << "a b";
    }
    void fieldText()
    {
        QFETCH(SnapshotValue, value);
        QFETCH(bool, comma);
        QFETCH(bool, keepDots);
        QFETCH(QString, text);
        QCOMPARE(LogText::field(value, comma, keepDots), text);
    }

    void joinedLists()
    {
        const MeasurementSnapshot s = sample();
        const QStringList values = LogText::getValueFromDict(s.DataDict, true, false, true).split(',');
        QCOMPARE(values.size(), 16);
        QCOMPARE(values[0], QString("37.5"));
        QCOMPARE(values[12], QString("-1.0"));  // O2
        SnapshotMap shortened = s.DataDict;
        SnapshotMap withoutHi;
        for (const auto& [name, value] : shortened)
            if (name != "Hi")
                withoutHi.insert(name, value);
        QCOMPARE(LogText::getValueFromDict(withoutHi, true, false, true).split(',').size(), 15);
        const QString parameters = LogText::getValueFromDict(s.ParamDict, false, false, false);
        QCOMPARE(parameters.split(';').size(), 11);
        QVERIFY(parameters.contains("v4.0.4b12"));
        QCOMPARE(LogText::getZelRawFromDict(s.ZelRawDict, false).split(';').value(15), QString("0,25"));
    }

    void headers()
    {
        const auto translate = [](const QString& keyword) { return Language::instance().translate(keyword); };
        const QString comma = LogText::headerLine(true, false, translate);
        QVERIFY(comma.startsWith("PC date,PC time, Hs,Hi,"));
        QVERIFY(comma.endsWith(", "));
        QCOMPARE(comma.count(','), 2 + 16 + 11);  // one per column, the last ends the line
        const QString semicolon = LogText::headerLine(false, false, translate);
        QVERIFY(!semicolon.contains(','));
        QCOMPARE(semicolon.count(';'), 29);
        QCOMPARE(LogText::headerLine(true, true, translate).count(','), 2 + 7 + 11);
        const QString raw = LogText::rawHeaderLine(true, translate);
        QVERIFY(!raw.endsWith(' ') && !raw.endsWith(','));
        QCOMPARE(raw.count(','), 1 + 17);
    }

    void periodEnds_data()
    {
        QTest::addColumn<int>("granularity");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("ends");
        QTest::newRow("1 s") << 1 << "12:34:56" << true;
        QTest::newRow("60 s at :00") << 60 << "12:34:00" << true;
        QTest::newRow("60 s at :30") << 60 << "12:34:30" << false;
        QTest::newRow("300 s at 12:35:00") << 300 << "12:35:00" << true;
        QTest::newRow("300 s at 12:34:00") << 300 << "12:34:00" << false;
        QTest::newRow("300 s at 12:00:00") << 300 << "12:00:00" << true;
        QTest::newRow("1800 s at 12:30:00") << 1800 << "12:30:00" << true;
        QTest::newRow("3600 s at 12:30:00") << 3600 << "12:30:00" << false;
        QTest::newRow("3600 s at 13:00:00") << 3600 << "13:00:00" << true;
        QTest::newRow("other period") << 7 << "12:00:00" << false;
    }
    void periodEnds()
    {
        QFETCH(int, granularity);
        QFETCH(QString, time);
        QFETCH(bool, ends);
        QCOMPARE(LogText::periodEnds(granularity, time), ends);
    }

    void newFileGetsHeaderThenLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Korvax.csv");
        LogWriter w = writer();
        w.tick(sample(), at("12:00:00"), settings(path));
        w.tick(sample(38.0), at("12:00:01"), settings(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF"
                                          "PC date"));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].split(',').size(), 29);
        QVERIFY(rows[1].startsWith("2024:03:15,12:00:00,37.5,"));
        QVERIFY(rows[2].startsWith("2024:03:15,12:00:01,38.0,"));
        const QStringList raw = lines(dir.filePath("Korvax.ZelRaw.csv"));
        QCOMPARE(raw.size(), 3);
        QCOMPARE(raw[1].split(',').size(), 19);
        QCOMPARE(w.filename(), path);
        QCOMPARE(w.queued(), size_t(0));
    }

    // The family on disk decides where the next row goes; numbers come from file names only.
    void familyTarget_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("files");  // name=size
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("absent") << "data"
                                << "Korvax.csv" << QStringList{} << "Korvax.csv" << true;
        QTest::newRow("one byte over, no members")
            << "data"
            << "Korvax.csv" << QStringList{"Korvax.csv=10000001"} << "Korvax_1.csv" << true;
        QTest::newRow("at the limit") << "data"
                                      << "Korvax.csv" << QStringList{"Korvax.csv=10000000"} << "Korvax.csv" << false;
        QTest::newRow("members 0 1 3") << "data"
                                       << "Korvax.csv"
                                       << QStringList{"Korvax.csv=5", "Korvax_1.csv=5", "Korvax_3.csv=5"}
                                       << "Korvax_3.csv" << false;
        QTest::newRow("member 3 full") << "data"
                                       << "Korvax.csv"
                                       << QStringList{"Korvax.csv=5", "Korvax_1.csv=5", "Korvax_3.csv=10000001"}
                                       << "Korvax_4.csv" << true;
        QTest::newRow("archive highest") << "data"
                                         << "Korvax.csv" << QStringList{"Korvax.csv=5", "Korvax_2.zip=5"}
                                         << "Korvax_3.csv" << true;
        QTest::newRow("unrelated names") << "data"
                                         << "Korvax.csv"
                                         << QStringList{"Korvax.csv=5", "Korvax_x.csv=5", "Korvax_7.txt=5",
                                                        "Korvax_1.ZelRaw.csv=5"}
                                         << "Korvax.csv" << false;
        QTest::newRow("numbers in the folder") << "run_9"
                                               << "Korvax.csv" << QStringList{"Korvax.csv=5"} << "Korvax.csv" << false;
        QTest::newRow("csv and zip with the same number")
            << "data"
            << "Korvax.csv" << QStringList{"Korvax.csv=5", "Korvax_3.csv=5", "Korvax_3.zip=5"} << "Korvax_4.csv"
            << true;
        QTest::newRow("zip below the highest csv")
            << "data"
            << "Korvax.csv" << QStringList{"Korvax.csv=5", "Korvax_2.zip=5", "Korvax_3.csv=5"} << "Korvax_3.csv"
            << false;
        // A chosen name with a number goes on in its own file, not in a higher member beside it.
        QTest::newRow("chosen stem with a number, a higher one beside")
            << "data"
            << "site_1.csv" << QStringList{"site_1.csv=5", "site_3.csv=5"} << "site_1.csv" << false;
        QTest::newRow("chosen stem with a number, full, a higher one beside")
            << "data"
            << "site_1.csv" << QStringList{"site_1.csv=10000001", "site_3.csv=5"} << "site_1_4.csv" << true;
        QTest::newRow("chosen stem with a number")
            << "data"
            << "Korvax_2.csv" << QStringList{"Korvax_2.csv=10000001"} << "Korvax_2_3.csv" << true;
        QTest::newRow("then its own numbers")
            << "data"
            << "Korvax_2.csv" << QStringList{"Korvax_2.csv=10000001", "Korvax_2_3.csv=10000001"} << "Korvax_2_4.csv"
            << true;
    }
    void familyTarget()
    {
        QFETCH(QString, folder);
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(bool, fresh);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString base = dir.filePath(folder) + '/';
        for (const QString& file : files)
            makeFile(base + file.section('=', 0, 0), file.section('=', 1).toLongLong());
        const LogFamily::Target chosenTarget = LogFamily::choose(base + chosen);
        QCOMPARE(QFileInfo(chosenTarget.path).fileName(), target);
        QCOMPARE(QFileInfo(chosenTarget.path).absolutePath(), QFileInfo(base + chosen).absolutePath());
        QCOMPARE(chosenTarget.fresh, fresh);
    }

    // With the size limit lowered the rows run through several numbered files: each file begins
    // with its header and ends with a whole line, and across the roll-overs every row is there
    // once, in order, with its raw companion line beside it.
    void rolloverKeepsEveryRowOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Korvax.csv");
        constexpr qint64 limit = 2000;
        constexpr int rowCount = 120;
        LogWriter w = writer();
        w.set_size_limit(limit);
        for (int second = 0; second < rowCount; ++second)
            w.tick(sample(37.5 + second), at(clock(second)), settings(path));
        QCOMPARE(w.queued(), size_t(0));

        QStringList times;
        int files = 0;
        for (;; ++files) {
            const QString data = files == 0 ? path : dir.filePath(QString("Korvax_%1.csv").arg(files));
            if (!QFile::exists(data))
                break;
            QFile file(data);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"
                                      "PC date"),
                     qPrintable(data));
            QVERIFY2(bytes.endsWith("\r\n"), qPrintable(data));
            // A file is left once it is past the limit, so it holds at most one row beyond it.
            const QStringList rows = lines(data);
            QVERIFY(rows.size() > 1);
            QVERIFY2(bytes.size() - rows.last().toUtf8().size() - 2 <= limit, qPrintable(data));
            for (const QString& row : rows.mid(1)) {
                QCOMPARE(row.split(',').size(), 29);
                times.append(row.split(',')[1]);
            }
            const QStringList raw = lines(LogFamily::companion(data));
            QCOMPARE(raw.size(), rows.size());
            QCOMPARE(raw.last().split(',')[1], times.last());
        }
        QVERIFY2(files >= 3, qPrintable(QString::number(files)));
        QCOMPARE(times.size(), rowCount);
        for (int second = 0; second < rowCount; ++second)
            QCOMPARE(times[second], clock(second));
        QCOMPARE(w.filename(), dir.filePath(QString("Korvax_%1.csv").arg(files - 1)));
    }

    // A run writes its rows into the file that received its header; when that is full the next
    // file takes the number above every member on disk; an existing chosen file goes on in its
    // own highest member.
    void runStaysInItsFile_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("before");  // name=size, there before the run
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QStringList>("written");  // the files that get the run's rows, in order; "+h": with a header
        QTest::newRow("chosen absent, an older numbered member")
            << "Korvax.csv" << QStringList{"Korvax_5.csv=100"} << qint64(10'000'000) << 4
            << QStringList{"Korvax.csv+h"};
        QTest::newRow("numbered name chosen, absent, a higher member beside")
            << "site_1.csv" << QStringList{"site_3.csv=100"} << qint64(10'000'000) << 4 << QStringList{"site_1.csv+h"};
        QTest::newRow("chosen present, members 1 to 3")
            << "Korvax.csv" << QStringList{"Korvax.csv=100", "Korvax_1.csv=100", "Korvax_2.csv=100", "Korvax_3.csv=100"}
            << qint64(10'000'000) << 4 << QStringList{"Korvax_3.csv"};
        QTest::newRow("csv and zip with the same number")
            << "Korvax.csv" << QStringList{"Korvax.csv=100", "Korvax_3.csv=100", "Korvax_3.zip=100"}
            << qint64(10'000'000) << 4 << QStringList{"Korvax_4.csv+h"};
        QTest::newRow("roll-over above every member")
            << "Korvax.csv" << QStringList{"Korvax_5.csv=100", "Korvax_6.zip=100"} << qint64(1000) << 14
            << QStringList{"Korvax.csv+h", "Korvax_7.csv+h", "Korvax_8.csv+h"};
    }
    void runStaysInItsFile()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, before);
        QFETCH(qint64, limit);
        QFETCH(int, ticks);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        for (const QString& file : before) {
            // An earlier run's lines.
            QFile earlier(dir.filePath(file.section('=', 0, 0)));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QVERIFY(earlier.write(QByteArray(file.section('=', 1).toInt() - 2, 'x') + "\r\n") > 0);
        }
        LogWriter w = writer();
        w.set_size_limit(limit);
        for (int second = 0; second < ticks; ++second)
            w.tick(sample(), at(clock(second)), settings(dir.filePath(chosen)));
        QCOMPARE(w.queued(), size_t(0));

        QStringList times;
        for (const QString& entry : written) {
            const QString name = entry.section('+', 0, 0);
            const QStringList rows = lines(dir.filePath(name));
            QVERIFY2(rows.size() > 1, qPrintable(name));
            QCOMPARE(rows[0].startsWith("PC date"), entry.endsWith("+h"));
            for (const QString& row : rows) {
                const QDateTime stamp = testsupport::rowStamp(row, ',');
                if (!stamp.isValid())
                    continue;
                QCOMPARE(row.split(',').size(), 29);
                times.append(stamp.toString("HH:mm:ss"));
            }
        }
        QStringList expected;
        for (int second = 0; second < ticks; ++second)
            expected.append(clock(second));
        QCOMPARE(times, expected);
        // Nothing else was written: the files there before keep their size, no other file came.
        for (const QString& file : before)
            if (!written.contains(file.section('=', 0, 0)))
                QCOMPARE(QFileInfo(dir.filePath(file.section('=', 0, 0))).size(), file.section('=', 1).toLongLong());
        QStringList names;
        for (const QString& entry : written)
            names << entry.section('+', 0, 0) << QFileInfo(LogFamily::companion(entry.section('+', 0, 0))).fileName();
        for (const QString& file : before)
            names << file.section('=', 0, 0);
        names.removeDuplicates();
        QStringList onDisk = QDir(dir.path()).entryList(QDir::Files);
        names.sort();
        onDisk.sort();
        QCOMPARE(onDisk, names);
    }

    // Rows queue per file: a file that cannot be written holds back only its own rows. Logging
    // stopped on a pulled stick and started on the local disk, or a validation recording started
    // meanwhile, is written at each tick; the stuck rows follow in order once the stick is back.
    void failingFileHoldsBackOnlyItsOwnRows_data()
    {
        QTest::addColumn<bool>("validation");
        QTest::newRow("logging restarted on another file") << false;
        QTest::newRow("validation recording") << true;
    }
    void failingFileHoldsBackOnlyItsOwnRows()
    {
        QFETCH(bool, validation);
        QTemporaryDir dir;
        const QString stick = dir.filePath("stick");
        const QString pulled = dir.filePath("pulled");
        QVERIFY(QDir().mkpath(stick));
        const QString stickFile = stick + "/Korvax.csv";
        const QString local = dir.filePath(validation ? "validation.csv" : "local.csv");
        MeasurementSnapshot validationSample = sample();
        for (const QString& name : LogText::log_outputValuesVal)
            validationSample.DataDict.insert(name, 1.5);
        LogWriter w = writer();
        w.tick(sample(), at(clock(0)), settings(stickFile));
        QVERIFY(QDir().rename(stick, pulled));
        w.tick(sample(), at(clock(1)), settings(stickFile));
        w.tick(sample(), at(clock(2)), settings(stickFile));
        if (!validation)
            w.pause();  // stopped; then started on the local disk
        const int otherTicks = validation ? 8 : 3;
        for (int second = 3; second < 3 + otherTicks; ++second)
            w.tick(validation ? validationSample : sample(), at(clock(second)), settings(local, 1, true, validation));
        const QStringList rows = lines(local);
        QCOMPARE(rows.size(), 1 + (validation ? otherTicks - 5 : otherTicks));
        QCOMPARE(rows.last().split(',').size(), validation ? 20 : 29);
        QCOMPARE(rows.last().split(',')[1], clock(2 + otherTicks));
        QCOMPARE(lines(LogFamily::companion(local)).size(), rows.size());
        const std::vector<LogWriter::Left> left = w.left();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].file, stickFile);
        QCOMPARE(left[0].rows, size_t(2));

        QVERIFY(QDir().rename(pulled, stick));
        w.tick(validation ? validationSample : sample(), at(clock(3 + otherTicks)),
               settings(local, 1, true, validation));
        QCOMPARE(w.queued(), size_t(0));
        const QStringList stickRows = lines(stickFile);
        QCOMPARE(stickRows.size(), 1 + 3);
        for (int second = 0; second < 3; ++second)
            QCOMPARE(stickRows[1 + second].split(',')[1], clock(second));
        QCOMPARE(lines(LogFamily::companion(stickFile)).size(), 1 + 3);
    }

    // A raw companion that cannot be written (open in a spreadsheet) holds back only its own raw
    // lines: the data rows go on at each tick, none of them twice, and the raw lines follow later.
    void failingCompanionHoldsBackOnlyRawLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Korvax.csv");
        const QString raw = LogFamily::companion(path);
        LogWriter w = writer();
        w.tick(sample(), at(clock(0)), settings(path));
        QVERIFY(QFile::remove(raw));
        QVERIFY(QDir().mkdir(raw));
        for (int second = 1; second <= 3; ++second)
            w.tick(sample(), at(clock(second)), settings(path));
        QCOMPARE(lines(path).size(), 1 + 4);
        QCOMPARE(w.queued(), size_t(3));
        const std::vector<LogWriter::Left> left = w.left();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].file, raw);
        QCOMPARE(left[0].rows, size_t(3));
        QVERIFY(QDir().rmdir(raw));
        w.tick(sample(), at(clock(4)), settings(path));
        QCOMPARE(w.queued(), size_t(0));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 1 + 5);
        for (int second = 0; second <= 4; ++second)
            QCOMPARE(rows[1 + second].split(',')[1], clock(second));
        // The companion came back empty: its header, then the lines kept since.
        const QStringList rawRows = lines(raw);
        QCOMPARE(rawRows.size(), 1 + 4);
        QVERIFY(rawRows[0].startsWith("PC date"));
        for (int second = 1; second <= 4; ++second)
            QCOMPARE(rawRows[second].split(',')[1], clock(second));
    }

    // At a logout the rows a file still owes are tried once more, reported with their count and
    // file, and kept for the next run; at the end they are reported as lost. The header-only
    // entry of the run's start counts as no row, and the last attempt does not promise a retry.
    void flushReportsRowsLeft_data()
    {
        QTest::addColumn<LogWriter::QueueEnd>("end");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("logout") << LogWriter::QueueEnd::Keep << "WarnCSVRowsLeft";
        QTest::newRow("close") << LogWriter::QueueEnd::Discard << "WarnCSVRowsLost";
    }
    void flushReportsRowsLeft()
    {
        QFETCH(LogWriter::QueueEnd, end);
        QFETCH(QString, keyword);
        QTemporaryDir dir;
        const QString path = dir.filePath("gone/Korvax.csv");
        LogWriter w = writer();
        for (int second = 0; second < 3; ++second)
            w.tick(sample(), at(clock(second)), settings(path));
        printed.clear();
        const std::vector<LogWriter::Left> left = w.flush(end);
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].file, path);
        QCOMPARE(left[0].rows, size_t(3));
        QCOMPARE(printed, QStringList{PlaceholderText::fill(Language::instance().translate(keyword), {path, "3"})});
        if (end == LogWriter::QueueEnd::Discard) {
            QCOMPARE(w.queued(), size_t(0));
            return;
        }
        // Kept: once the folder is there, the next run writes them before its own.
        QVERIFY(QDir().mkpath(dir.filePath("gone")));
        w.pause();
        w.tick(sample(), at(clock(3)), settings(path));
        QCOMPARE(w.queued(), size_t(0));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 1 + 4);
        for (int second = 0; second < 4; ++second)
            QCOMPARE(rows[1 + second].split(',')[1], clock(second));
    }

    // Logging started at 12:00:30 with a 60 s period: the first row at 12:01:00 is the mean of 31
    // samples, the next at 12:02:00 of 60.
    void averagingPeriods()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("avg.csv");
        LogWriter w = writer();
        double sum1 = 0, sum2 = 0;
        for (int second = 30; second <= 120; ++second) {
            const double hs = second;
            (second <= 60 ? sum1 : sum2) += hs;
            w.tick(sample(hs), at(clock(second)), settings(path, 60));
        }
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[1].startsWith("2024:03:15,12:01:00,"));
        QCOMPARE(rows[1].split(',')[2].toDouble(), sum1 / 31);
        QVERIFY(rows[2].startsWith("2024:03:15,12:02:00,"));
        QCOMPARE(rows[2].split(',')[2].toDouble(), sum2 / 60);
        QCOMPARE(rows[1].split(',')[14], QString("-1.0"));  // O2's constant survives averaging

        // 300 s: rows only at minutes divisible by five.
        const QString five = dir.filePath("five.csv");
        LogWriter w5 = writer();
        for (int second = 0; second <= 1200; ++second)
            w5.tick(sample(), at(clock(second)), settings(five, 300));
        const QStringList fiveRows = lines(five);
        QCOMPARE(fiveRows.size(), 1 + 5);  // 12:00:00 closes the first period at once
        for (const QString& row : fiveRows.mid(1))
            QVERIFY2(QStringList({"00", "05", "10", "15", "20"}).contains(row.split(',')[1].mid(3, 2)),
                     qPrintable(row));
    }

    // A tick without a new complete poll is no measurement: neither the data file nor its raw
    // companion gets a row for it, so the time column shows the gap. The validation recording
    // skips its first five measurements, not its first five ticks.
    void ticksWithoutAPollWriteNoRow_data()
    {
        QTest::addColumn<bool>("validation");
        QTest::newRow("every second") << false;
        QTest::newRow("validation recording") << true;
    }
    void ticksWithoutAPollWriteNoRow()
    {
        QFETCH(bool, validation);
        QTemporaryDir dir;
        const QString path = dir.filePath("gap.csv");
        LogWriter w = writer();
        MeasurementSnapshot s = sample();
        for (const QString& name : LogText::log_outputValuesVal)
            s.DataDict.insert(name, 1.5);
        // Fresh at 0-1 and 5-9, the sensor silent at 2-4.
        const QList<int> freshSeconds{0, 1, 5, 6, 7, 8, 9};
        for (int second = 0; second < 10; ++second)
            w.tick(s, at(clock(second)), settings(path, 1, true, validation), freshSeconds.contains(second));
        QStringList expected;
        for (int second : freshSeconds.mid(validation ? 5 : 0))
            expected << clock(second);
        for (const QString& file : {path, dir.filePath("gap.ZelRaw.csv")}) {
            QStringList times;
            for (const QString& row : lines(file).mid(1))
                times << row.split(',')[1];
            QCOMPARE(times, expected);
        }
    }

    // An averaging period averages the measurements it got; one that got none writes no row.
    void averagingCountsOnlyFreshSamples()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("avg.csv");
        LogWriter w = writer();
        double sum = 0;
        int count = 0;
        // 12:00:30 to 12:03:00 at 60 s: fresh until 12:00:45, then silent for two whole periods.
        for (int second = 30; second <= 180; ++second) {
            const bool fresh = second <= 45;
            if (fresh) {
                sum += second;
                ++count;
            }
            // A stale tick carries the last values; they must not weigh in.
            w.tick(sample(fresh ? second : 45), at(clock(second)), settings(path, 60), fresh);
        }
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[1].startsWith("2024:03:15,12:01:00,"));
        QCOMPARE(rows[1].split(',')[2].toDouble(), sum / count);
    }

    void semicolonMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("semi.csv");
        LogWriter w = writer();
        w.tick(sample(), at("12:00:00"), settings(path, 1, false));
        const QStringList rows = lines(path);
        QVERIFY(!rows[0].contains(','));
        const QStringList fields = rows[1].split(';');
        QCOMPARE(fields.size(), 29);
        QCOMPARE(fields[2], QString("37,5"));
        QVERIFY(fields.contains("v4.0.4b12"));
        QCOMPARE(lines(dir.filePath("semi.ZelRaw.csv"))[1].split(';')[17], QString("0,25"));
    }

    void noCompanionWithoutNormTau()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("raw.csv");
        LogWriter w = writer();
        w.tick(sample(37.5, 0.0), at("12:00:00"), settings(path));
        MeasurementSnapshot empty = sample();
        empty.ZelRawDict = {};
        w.tick(empty, at("12:00:01"), settings(path));
        QCOMPARE(lines(path).size(), 3);
        QVERIFY(!QFile::exists(dir.filePath("raw.ZelRaw.csv")));
    }

    void validationSkipsFiveCalls()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("val.csv");
        LogWriter w = writer();
        MeasurementSnapshot s = sample();
        for (const QString& name : LogText::log_outputValuesVal)
            s.DataDict.insert(name, 1.5);
        for (int second = 0; second < 6; ++second)
            w.tick(s, at(clock(second)), settings(path, 1, true, true));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 2);  // the header, then the sixth call's line
        QVERIFY(rows[0].contains("Normalized viscosity"));
        QCOMPARE(rows[1].split(',').size(), 20);
        QCOMPARE(rows[1].split(',')[1], QString("12:00:05"));
    }

    // Each validation recording skips its own first calls: a second run in the same session, with
    // logging off in between, does not inherit the first one's count.
    void secondValidationRecordingSkipsAgain()
    {
        QTemporaryDir dir;
        LogWriter w = writer();
        MeasurementSnapshot s = sample();
        for (const QString& name : LogText::log_outputValuesVal)
            s.DataDict.insert(name, 1.5);
        for (const char* name : {"first.csv", "second.csv"}) {
            const QString path = dir.filePath(name);
            for (int second = 0; second < 7; ++second)
                w.tick(s, at(clock(second)), settings(path, 1, true, true));
            w.pause();  // a tick with logging off between the runs
            const QStringList rows = lines(path);
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows[1].split(',')[1], QString("12:00:05"));
        }
    }

    // The file's path stops working for a while (a folder in its place): the rows wait, in order,
    // each with its own time, and are all written once it works again.
    void rowsWaitWhileThePathIsUnusable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.csv");
        LogWriter w = writer();
        w.tick(sample(), at("12:00:00"), settings(path));
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        for (int second = 1; second <= 3; ++second)
            w.tick(sample(), at(clock(second)), settings(path));
        QCOMPARE(w.queued(), size_t(3));
        QCOMPARE(printed.size(), 1);  // reported once, not at every tick
        QVERIFY(printed[0].startsWith(Language::instance().translate("WarnCSVOpen")));
        QVERIFY(printed[0].contains(path));
        QVERIFY(QDir().rmdir(path));
        w.tick(sample(), at(clock(4)), settings(path));
        QCOMPARE(w.queued(), size_t(0));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 1 + 4);
        for (int second = 1; second <= 4; ++second)
            QCOMPARE(rows[second].split(',')[1], clock(second));
        QCOMPARE(printed.last(), Language::instance().translate("InfoCSVRecovered"));
    }

    // The client hands what it provides to its writer only while logging is on and the device is
    // confirmed (the output page's identity flag).
    void clientLogsWhatItProvides()
    {
        std::string error;
        auto simulator = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(simulator, error.c_str());
        Client client;
        client.connect_tcp("127.0.0.1", QString::number(simulator->tcpPort()));
        QVERIFY(client.connected());
        QCOMPARE(client.getData(), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath("live.csv");
        client.set_log_file_name(path);
        client.set_log_granularity(1);
        client.set_log_format(true);
        client.set_is_logging(true);
        client.set_password_OK(false);
        client.provideData(at("12:00:00"));
        QVERIFY(!QFile::exists(path));
        client.set_password_OK(true);
        bool fresh = true;
        client.provideData(at("12:00:01"), &fresh);
        QVERIFY(!fresh);  // no poll since 12:00:00: no row
        for (const char* second : {"12:00:02", "12:00:03"}) {
            QCOMPARE(client.getData(), 0);
            client.provideData(at(second), &fresh);
            QVERIFY(fresh);
        }
        client.set_is_logging(false);
        QCOMPARE(client.getData(), 0);
        client.provideData(at("12:00:04"));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[1].startsWith("2024:03:15,12:00:02,"));
        QCOMPARE(rows[2].split(',').size(), 29);
        QVERIFY(rows[2].contains(",1234567,"));
        QCOMPARE(client.queued_log_rows(), size_t(0));
        client.end_session();
    }

    // A write that runs out of room half-way leaves no half row; the row is written later.
    void noHalfRowWhenTheDiskIsFull()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("full.csv");
        LogWriter w = writer();
        w.tick(sample(), at("12:00:00"), settings(path));
        const qint64 before = QFileInfo(path).size();
        // The file-size limit makes the kernel cut the next write short, as a full disk would.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = rlim_t(before + 40);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        w.tick(sample(), at("12:00:01"), settings(path));
        const qint64 after = QFileInfo(path).size();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &previous), 0);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(after, before);
        QCOMPARE(w.queued(), size_t(1));
        w.tick(sample(), at("12:00:02"), settings(path));
        const QStringList rows = lines(path);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2].split(',')[1], QString("12:00:01"));
        QCOMPARE(rows[2].split(',').size(), 29);
    }
};

QTEST_GUILESS_MAIN(TestLogWriter)
#include "test_log_writer.moc"
