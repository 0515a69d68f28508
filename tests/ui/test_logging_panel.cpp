// The logging panel against the real client: what reaches the client's logging fields, and when.
#include "Client.h"
#include "DropDownLabel.h"
#include "Language.h"
#include "Logging.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestLoggingPanel : public QObject {
    Q_OBJECT
    Client* client = nullptr;
    static QString text(const char* keyword) { return Language::instance().translate(keyword); }

private slots:
    void initTestCase()
    {
        QVERIFY(Language::instance(1).loaded());
        client = &Client::instance();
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
