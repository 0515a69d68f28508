#include "ButtonStyles.h"
#include "CalibrationProcedure.h"
#include "ConnectionFrame.h"
#include "DeviceTestSupport.h"
#include "DropDownLabel.h"
#include "LiveSession.h"
#include "LogFileRows.h"
#include "PlaceholderText.h"
#include "Validation.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The validation page against the simulator on loopback, with the product's polling threads and
// log writer. A run lasts 60 counted seconds of 40 ms each, recording after 20; the polls come every
// 50 ms, so the writer sees a few dozen ticks in the recorded part.
using namespace std::chrono;
using namespace testsupport;

namespace {

const PollingTiming fastPolling{milliseconds(50), 20};

ValidationTiming shortRun()
{
    ValidationTiming timing;
    timing.duration = 60;
    timing.recordingThreshold = 20;
    timing.progressPeriod = milliseconds(40);
    timing.refusedLock = milliseconds(300);
    timing.procedures = {milliseconds(300), milliseconds(300)};
    return timing;
}

QString shown(const char* keyword) { return Language::instance().translate(QString::fromLatin1(keyword)); }
QString shown(const QString& keyword) { return Language::instance().translate(keyword); }

const QStringList checklist{"ValidationMedium", "FlowRate", "TemperatureValidation", "PressureValidation"};

QList<int> pw()
{
    const auto words = level5();
    return {words[0], words[1], words[2]};
}

const QPair<int, QList<int>> closeWindow{100, {0, 0, 0}};

QStringList lines(const QString& path) { return testsupport::logLines(path); }

// What the client's logging looked like at one moment.
struct LoggingSettings {
    std::optional<QString> file;
    bool logging = false;
    bool comma = true;
    int granularity = 1;
    bool operator==(const LoggingSettings&) const = default;
};

LoggingSettings settingsOf(const Client& client)
{
    return {client.get_log_file_name(), client.get_is_logging(), client.get_log_format(), client.get_log_granularity()};
}

void apply(Client& client, const LoggingSettings& settings)
{
    client.set_log_file_name(settings.file);
    client.set_log_format(settings.comma);
    client.set_log_granularity(settings.granularity);
    client.set_is_logging(settings.logging);
}

// One progress step as the test saw it, before the page acted on it.
struct Step {
    int percent;
    bool logging;
    bool fileExists;
    qint64 otherSize;
};

}  // namespace

Q_DECLARE_METATYPE(LoggingSettings)

namespace QTest {
template <>
char* toString(const LoggingSettings& s)
{
    return qstrdup(QString("file %1, logging %2, %3, %4 s")
                       .arg(s.file.value_or("(none)"))
                       .arg(s.logging)
                       .arg(s.comma ? "comma" : "semicolon")
                       .arg(s.granularity)
                       .toUtf8()
                       .constData());
}
}  // namespace QTest

class TestValidation : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    std::unique_ptr<ConsoleCapture> console;
    std::unique_ptr<ConnectionFrame> frame;
    std::unique_ptr<dataDownloader> downloader;
    std::unique_ptr<dataProvider> provider;
    std::unique_ptr<LiveSession> session;  // counts the run off; its polling is not started
    std::unique_ptr<Validation> page;
    QTemporaryDir dir;
    QStringList captions;  // what the file dialog was asked with
    QString chosen;        // what it answers
    int ticks = 0;         // snapshots the provider has handed out

    WriteList writes() const { return writeList(*sim); }

    // The widgets as a user or a screen reader finds them: by their texts.
    QPushButton* buttonWithText(const QString& text) const
    {
        QPushButton* found = nullptr;
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == text) {
                if (found)
                    return nullptr;  // ambiguous
                found = button;
            }
        return found;
    }
    QCheckBox* boxWithText(const QString& text) const
    {
        QCheckBox* found = nullptr;
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->text() == text && box->parentWidget()->objectName() == "validationChecklistGroup")
                found = box;
        return found;
    }
    bool tick(const QStringList& unticked = {})
    {
        for (const QString& keyword : checklist) {
            QCheckBox* box = boxWithText(shown(keyword));
            if (!box)
                return false;
            box->setChecked(!unticked.contains(keyword));
        }
        return true;
    }
    // Waits until the provider has handed out `count` more snapshots.
    void waitForTicks(int count)
    {
        const int target = ticks + count;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= target, 30000);
    }
    QPushButton* startButton() const { return page->findChild<QPushButton*>("startValidationButton"); }
    QProgressBar* progressBar() const { return page->findChild<QProgressBar*>("validationProgressBar"); }
    QLabel* resultLabel() const { return page->findChild<QLabel*>("validationResultLabel"); }

    void connectAndPoll()
    {
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        client->set_Nimbo_password(level5());
        client->set_password_OK(true);  // the output page's confirmation of the device
        downloader = std::make_unique<dataDownloader>(*client, nullptr, fastPolling);
        provider = std::make_unique<dataProvider>(*client, nullptr, fastPolling);
        // Counted on this thread: the signal comes from the provider's.
        connect(
            provider.get(), &dataProvider::data_provided, this, [this] { ++ticks; }, Qt::QueuedConnection);
        downloader->start();
        provider->start();
        waitForTicks(1);  // the client knows this device's boost state
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        QVERIFY(dir.isValid());
        client = std::make_unique<Client>();
        console = std::make_unique<ConsoleCapture>();
        frame = std::make_unique<ConnectionFrame>(*client);
    }
    void init()
    {
        nimbo::sim::SimulatorOptions options;
        options.timeScale = 1000;  // the sensor's own boost is over in 0.3 s
        std::string error;
        sim = startTestSimulator(options, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        apply(*client, {});
        session = std::make_unique<LiveSession>(*client);
        page = std::make_unique<Validation>(*client, *frame, *session, nullptr, shortRun());
        captions.clear();
        chosen = dir.filePath("validation.csv");
        page->setFileChooser([this](QWidget*, const QString& caption, const QString& start) {
            captions << caption + "|" + start;
            return chosen;
        });
    }
    void cleanup()
    {
        // As the window does: the threads end before the widgets showing their data go.
        if (session)
            session->stop();
        page.reset();
        session.reset();
        provider.reset();
        downloader.reset();
        client->set_validation_running(false);
        client->set_password_OK(false);
        client->end_session();
        apply(*client, {});
        sim.reset();
    }

    void pageHoldsTheFourProceduresInOrder()
    {
        QCOMPARE(page->procedures.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i)
            QCOMPARE(page->procedures[i]->kind(), CalibrationProcedure::kinds[i]);
        for (const QString& keyword : checklist)
            QVERIFY2(boxWithText(shown(keyword)), qPrintable(keyword));
        QVERIFY(buttonWithText(shown("StartValidation")));
        QCOMPARE(startButton()->objectName(), QString("startValidationButton"));
    }

    void incompleteChecklistOpensNoDialog()
    {
        QVERIFY(tick({"FlowRate"}));
        QPushButton* button = buttonWithText(shown("StartValidation"));
        QVERIFY(button);
        button->click();
        QCOMPARE(button->text(), shown("CheckListNotCompleted"));
        QVERIFY(!button->isEnabled());
        QVERIFY(captions.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
        QCOMPARE(button->text(), shown("StartValidation"));
        QCOMPARE(button->styleSheet(), ButtonStyles::action());
        QVERIFY(!page->running());
    }

    void cancelledDialogStartsNothing()
    {
        connectAndPoll();
        const LoggingSettings before{dir.filePath("kept.csv"), false, false, 60};
        apply(*client, before);
        sim->clearWriteLog();
        QVERIFY(tick());
        chosen.clear();
        startButton()->click();
        QCOMPARE(captions, QStringList{"Quillon_Nimbo_validation.csv|Quillon_Nimbo_validation.csv"});
        QVERIFY(!page->running());
        QVERIFY(!client->get_validation_running());
        QCOMPARE(settingsOf(*client), before);
        QVERIFY(writes().isEmpty());
        QVERIFY(startButton()->isEnabled());
        // The next dialog proposes the empty name it was left with.
        startButton()->click();
        QCOMPARE(captions.last(), QString("|"));
    }

    void run_data()
    {
        QTest::addColumn<LoggingSettings>("before");
        QTest::addColumn<int>("formatItem");  // 0 comma, 1 semicolon
        QTest::newRow("logging off") << LoggingSettings{dir.filePath("earlier.csv"), false, true, 300} << 1;
        QTest::newRow("logging into another file") << LoggingSettings{dir.filePath("ongoing.csv"), true, false, 1} << 0;
    }
    void run()
    {
        QFETCH(LoggingSettings, before);
        QFETCH(int, formatItem);
        const QString other = *before.file;
        QFile::remove(other);
        QFile::remove(chosen);
        connectAndPoll();
        apply(*client, before);
        if (before.logging)
            QTRY_VERIFY_WITH_TIMEOUT(lines(other).size() >= 2, 30000);

        QList<Step> steps;
        connect(progressBar(), &QProgressBar::valueChanged, this, [&](int value) {
            steps.append({value, client->get_is_logging(), QFile::exists(chosen), QFileInfo(other).size()});
        });
        page->findChild<DropDownLabel*>("validationFormatDropDownLabel")->dropDown->setCurrentIndex(formatItem);
        QVERIFY(tick());
        sim->clearWriteLog();
        QPushButton* button = buttonWithText(shown("StartValidation"));
        QVERIFY(button);
        button->click();

        // Started: the output switched on, the client's logging lent to the run, the button locked.
        QVERIFY(page->running());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), shown("ValidationRunning"));
        QVERIFY(client->get_validation_running());
        QCOMPARE(settingsOf(*client), (LoggingSettings{chosen, false, formatItem == 0, 1}));
        const WriteList started = writes();
        QVERIFY(started.size() >= 3);
        QCOMPARE(started.mid(0, 3), (WriteList{{100, pw()}, {104, {1}}, closeWindow}));
        QCOMPARE(sim->holdingRegister(104), uint16_t(1));
        QCOMPARE(started.mid(3, 2), (WriteList{{100, pw()}, {16, {1}}}));  // the boost

        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 60000);

        // Ended: the output switched off, everything given back, the file named.
        const WriteList all = writes();
        QCOMPARE(all.mid(all.size() - 3), (WriteList{{100, pw()}, {104, {0}}, closeWindow}));
        QCOMPARE(sim->holdingRegister(104), uint16_t(0));
        QVERIFY(!client->get_validation_running());
        QCOMPARE(settingsOf(*client), before);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), shown("StartValidation"));
        QCOMPARE(resultLabel()->text(), PlaceholderText::fill(shown("ValidationFinished"), {chosen}));

        // Nothing recorded until the run passed its threshold, then recording on to the end.
        QVERIFY(steps.size() > 40);
        bool recordingSeen = false;
        for (const Step& step : steps) {
            if (step.percent == 0 && recordingSeen)
                break;  // the bar's return to 0 at the end
            const bool settled = 60 * step.percent / 100.0 > 20;
            if (!recordingSeen) {
                QVERIFY2(!step.logging && !step.fileExists, qPrintable(QString::number(step.percent)));
                recordingSeen = settled;
            } else {
                QVERIFY(step.logging);
            }
            // A recording that was running gets no row while the run has the logging.
            QCOMPARE(step.otherSize, steps.first().otherSize);
        }
        QVERIFY(recordingSeen);

        // The validation file: its header, then 20-field rows of the validation set, the first
        // writer calls skipped.
        const QString separator = formatItem == 0 ? "," : ";";
        QStringList rows = lines(chosen);
        QVERIFY2(rows.size() >= 4, qPrintable(rows.join('\n')));
        QVERIFY(rows[0].startsWith(shown("LogTimeFormatComma").replace(",", separator) + separator));
        QVERIFY(rows[0].contains(shown("OutputValueStringCommaValidation").replace(",", separator)));
        for (qsizetype i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i].split(separator).size(), 20);

        // The earlier recording goes on where it was, in its own format; nothing reaches the
        // validation file any more.
        const qsizetype validationRows = rows.size();
        if (before.logging) {
            const qsizetype otherRows = lines(other).size();
            QTRY_VERIFY_WITH_TIMEOUT(lines(other).size() >= otherRows + 3, 30000);
            QCOMPARE(lines(other).last().split(';').size(), 29);
        } else {
            QVERIFY(!QFile::exists(other));
            waitForTicks(3);  // ticks that must not write
        }
        QCOMPARE(lines(chosen).size(), validationRows);
    }

    // Closing the page during a run: the device stops its validation output while the link is still
    // there, and the recording that was running goes on into its own file afterwards.
    void closeDuringRun()
    {
        connectAndPoll();
        const LoggingSettings before{dir.filePath("closing.csv"), true, true, 60};
        apply(*client, before);
        QVERIFY(tick());
        startButton()->click();
        QVERIFY(page->running());
        QTRY_VERIFY_WITH_TIMEOUT(progressBar()->value() > 0, 30000);
        sim->clearWriteLog();
        page->close();
        QCOMPARE(writes(), (WriteList{{100, pw()}, {104, {0}}, closeWindow}));
        QCOMPARE(sim->holdingRegister(104), uint16_t(0));
        QVERIFY(!client->get_validation_running());
        QCOMPARE(settingsOf(*client), before);
        QVERIFY(!client->connected());
        QVERIFY(!page->running());
    }

    void languageRefresh()
    {
        Language& language = Language::instance();
        language.current_language = 2;
        page->update_text();
        for (const QString& keyword : checklist)
            QVERIFY2(boxWithText(language.translate(keyword)), qPrintable(keyword));
        QVERIFY(buttonWithText(language.translate("StartValidation")));
        QVERIFY(buttonWithText(language.translate("StartZeroCH4")));
        auto* format = page->findChild<DropDownLabel*>("validationFormatDropDownLabel");
        QCOMPARE(format->dropDown->itemText(1), language.translate("SeparatorSemiColon"));
        QCOMPARE(format->dropDown->currentIndex(), 0);
        language.current_language = 1;
        page->update_text();
        QVERIFY(buttonWithText(language.translate("StartValidation")));
    }
};

QTEST_MAIN(TestValidation)
#include "test_validation.moc"
