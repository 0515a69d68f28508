// The logging panel against the real client: what reaches the client's logging fields, and when.
#include "Client.h"
#include "ConsoleCapture.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "LogFileRows.h"
#include "Logging.h"
#include "PlaceholderText.h"
#include "TestSimulator.h"
#include "dataDownloader.h"
#include "dataProvider.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestLoggingPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<Client> client;
    static QString text(const char* keyword) { return Language::instance().translate(keyword); }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = std::make_unique<Client>();
    }
    void cleanup()
    {
        client->set_is_logging(false);
        client->set_log_format(true);
        client->set_log_granularity(1);
    }

    void editionDefaultFile()
    {
        Logging panel(*client);
        QCOMPARE(panel.saveFileDialog->text(), QString("Korvax.csv"));
        QCOMPARE(Logging::defaultFileName(0), QString("Quillon_Nimbo.csv"));
        QCOMPARE(Logging::defaultFileName(2), QString("Quillon_Nimbo.csv"));
    }

    void cancelChangesNothing()
    {
        Logging panel(*client);
        QString caption, start;
        panel.setFileChooser([&](QWidget*, const QString& c, const QString& s) {
            caption = c;
            start = s;
            return QString();
        });
        panel.loggingGranularityDropDownLabel->dropDown->setCurrentIndex(4);
        panel.startLoggingButton->click();
        QCOMPARE(caption, QString("Korvax.csv"));
        QCOMPARE(start, QString("Korvax.csv"));
        QVERIFY(!client->get_is_logging());
        QCOMPARE(client->get_log_granularity(), 1);
        QCOMPARE(panel.saveFileDialog->text(), QString("Korvax.csv"));
        QVERIFY(panel.loggingFormatDropDownLabel->isEnabled());
        QCOMPARE(panel.startLoggingButton->text(), text("StartLogging"));
    }

    void startThenStop()
    {
        Logging panel(*client);
        // The settings must all stand when the client's logging flag goes on.
        bool flagOffWhileChoosing = false;
        panel.setFileChooser([&](QWidget*, const QString&, const QString&) {
            flagOffWhileChoosing = !client->get_is_logging();
            return QStringLiteral("/tmp/nimbo-panel/run.csv");
        });
        panel.loggingFormatDropDownLabel->dropDown->setCurrentIndex(1);       // semicolon
        panel.loggingGranularityDropDownLabel->dropDown->setCurrentIndex(4);  // 5 minutes
        panel.startLoggingButton->click();
        QVERIFY(flagOffWhileChoosing);
        QVERIFY(client->get_is_logging());
        QCOMPARE(client->get_log_file_name().value_or(QString()), QString("/tmp/nimbo-panel/run.csv"));
        QCOMPARE(client->get_log_format(), false);
        QCOMPARE(client->get_log_granularity(), 300);
        QCOMPARE(panel.saveFileDialog->text(), QString("/tmp/nimbo-panel/run.csv"));
        QVERIFY(!panel.loggingFormatDropDownLabel->isEnabled());
        QCOMPARE(panel.startLoggingButton->text(), text("StopLogging"));

        panel.startLoggingButton->click();
        QVERIFY(!client->get_is_logging());
        QVERIFY(panel.loggingGranularityDropDownLabel->isEnabled());
        QCOMPARE(panel.startLoggingButton->text(), text("StartLogging"));
    }

    // Logging ended elsewhere (a logout): the button's old text does not matter, a click starts.
    void followsTheClientsFlag()
    {
        Logging panel(*client);
        int asked = 0;
        panel.setFileChooser([&](QWidget*, const QString&, const QString&) {
            ++asked;
            return QStringLiteral("/tmp/nimbo-panel/again.csv");
        });
        panel.startLoggingButton->click();
        client->set_is_logging(false);
        QCOMPARE(panel.startLoggingButton->text(), text("StopLogging"));
        panel.startLoggingButton->click();
        QCOMPARE(asked, 2);
        QVERIFY(client->get_is_logging());
    }

    // Started and stopped with the mouse, twice, while the tool polls the simulator: the console
    // names the file at the start and, at the stop, the file and the rows this run wrote to it.
    void startAndStopAreReported()
    {
        std::string error;
        auto sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        client->connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client->connected());
        client->set_password_OK(true);  // the output page's confirmation of the device
        const PollingTiming fast{std::chrono::milliseconds(50), 20};
        auto downloader = std::make_unique<dataDownloader>(*client, nullptr, fast);
        auto provider = std::make_unique<dataProvider>(*client, nullptr, fast);
        downloader->start();
        provider->start();

        QTemporaryDir dir;
        QString path;
        Logging panel(*client);
        panel.setFileChooser([&path](QWidget*, const QString&, const QString&) { return path; });
        panel.show();
        testsupport::ConsoleCapture console;
        for (const int wanted : {3, 5}) {
            path = dir.filePath(QString("run of %1.csv").arg(wanted));
            QTest::mouseClick(panel.startLoggingButton, Qt::LeftButton);
            QVERIFY(client->get_is_logging());
            QVERIFY(console.take().contains(PlaceholderText::fill(text("InfoLogging"), {path})));
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::logDataLines(path).size() >= wanted, 30000);
            QTest::mouseClick(panel.startLoggingButton, Qt::LeftButton);
            QVERIFY(!client->get_is_logging());
            const QString said = console.take();
            // A tick that read the flag just before the stop may still add its row after the count.
            const qsizetype rows = testsupport::logDataLines(path).size();
            const auto stopped = [&](qsizetype count) {
                return said.contains(PlaceholderText::fill(text("InfoLoggingStopped"), {QString::number(count), path}));
            };
            QVERIFY2(stopped(rows) || stopped(rows - 1), qPrintable(said));
        }
        provider.reset();
        downloader.reset();
        client->set_password_OK(false);
        client->end_session();
    }

    void languageRefresh()
    {
        Logging panel(*client);
        panel.loggingGranularityDropDownLabel->dropDown->setCurrentIndex(3);
        Language::instance().current_language = 2;
        panel.update_text();
        QCOMPARE(panel.group->title(), text("DataLogging"));
        QCOMPARE(panel.loggingGranularityDropDownLabel->dropDown->currentIndex(), 0);
        QCOMPARE(panel.loggingGranularityDropDownLabel->dropDown->itemText(8), text("60Minutes"));
        Language::instance().current_language = 1;
    }
};

QTEST_MAIN(TestLoggingPanel)
#include "test_logging_panel.moc"
