// The information page with the shipped language table and figures: its blocks, the language
// switch through the connection panel's drop-down, the header and the close.
#include "ConnectionFrame.h"
#include "DeviceTestSupport.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "InfoFrame.h"
#include "InfoPage.h"
#include "RenderedImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

using namespace testsupport;

// Checks the page by comparing what its widgets hold with values looked up afresh from the
// language table and the rendered figures. One connection panel serves the whole run, while each
// test gets a new page wired to that panel. A language change therefore travels from the drop-down
// through languageSignal to update_text(), and the helpers read the result back from the labels.
// The current language is shared by all tests, so cleanup() puts it back to 1. Only the closing
// test opens a link to a simulator.
class TestInfoPage : public QObject {
    Q_OBJECT
    Language& language = Language::instance(1);
    Client client;
    // Declared after the client it refers to, so it is destroyed before it.
    std::unique_ptr<ConnectionFrame> connection;
    std::unique_ptr<InfoPage> page;

    // Every line of both blocks, properties first.
    QStringList lines() const
    {
        QStringList texts;
        for (const InfoFrame* block : {page->descLabels1, page->descLabels2})
            for (const QLabel* label : block->descLabels)
                texts.append(label->text());
        return texts;
    }
    QStringList translations() const
    {
        // Looked up in the current language at each call, in the same order as lines(), so the two
        // lists compare entry by entry.
        return language.translate(InfoFrame::description_output + InfoFrame::description_standards);
    }
    // Converted to an image because QPixmap has no comparison by content.
    QImage figure() const { return page->figureLabel->pixmap().toImage(); }
    static QImage rendered(int language) { return RenderedImage::pixmap(InfoPage::figureName(language)).toImage(); }

    // As the user does it: the language drop-down of the connection panel.
    void chooseLanguage(int chosen)
    {
        // Languages count from 1 and rows from 0: language 2 is picked as row 1.
        QVERIFY(pickItem(connection->LanguageDropDownLabel, chosen - 1));
        QCOMPARE(language.current_language.load(), chosen);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(language.loaded());
        connection = std::make_unique<ConnectionFrame>(client);
        connection->show();
        QVERIFY(QTest::qWaitForWindowExposed(connection.get()));
    }

    void init()
    {
        page = std::make_unique<InfoPage>(client, *connection);
        // The main window's wiring of a language change.
        connect(connection.get(), &ConnectionFrame::languageSignal, page.get(), &InfoPage::update_text);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    void cleanup()
    {
        page.reset();
        // Set directly, since no page is left to refresh; the next init() builds its page in
        // language 1.
        language.current_language = 1;
    }

    void blocksShowTheirTexts()
    {
        // Fixed counts, because an entry missing from the keyword lists could shorten both sides
        // of the comparison below unnoticed.
        QCOMPARE(page->descLabels1->descLabels.size(), 10);
        QCOMPARE(page->descLabels2->descLabels.size(), 5);
        QCOMPARE(lines(), translations());
        // A blank or "E!" text would be equal on both sides above, so it is ruled out separately.
        for (const QString& line : lines())
            QVERIFY2(!line.startsWith("E!") && !line.trimmed().isEmpty(), qPrintable(line));
        QCOMPARE(page->propertiesGroup->title(), language.translate("PROPERTIESINFORMATION"));
        QCOMPARE(page->standardsGroup->title(), language.translate("STANDARDSINFORMATION"));
        QCOMPARE(page->loginInfoLabel->text(), language.translate("InfoNotLogin"));
        QCOMPARE(figure().size(), QSize(800, 484));
        QCOMPARE(figure(), rendered(1));
    }

    void switchingLanguageChangesEveryLineAndTheFigure()
    {
        const QStringList english = lines();
        chooseLanguage(2);
        const QStringList german = lines();
        QCOMPARE(german, translations());
        // Catches a line that kept its English text.
        for (qsizetype i = 0; i < german.size(); ++i)
            QVERIFY2(german[i] != english[i], qPrintable(german[i]));
        QCOMPARE(page->figureShown, QString("info_figure_de.svg"));
        QCOMPARE(figure(), rendered(2));
        // Proves that the two figures differ, without which the match with rendered(2) would say
        // little.
        QVERIFY(figure() != rendered(1));
        QCOMPARE(page->propertiesGroup->title(), language.translate("PROPERTIESINFORMATION"));
        QCOMPARE(page->loginInfoLabel->text(), language.translate("InfoNotLogin"));

        chooseLanguage(3);
        QCOMPARE(lines(), translations());
        QCOMPARE(figure(), rendered(3));

        chooseLanguage(1);
        QCOMPARE(lines(), english);
        QCOMPARE(page->figureShown, QString("info_figure_en.svg"));
        QCOMPARE(figure(), rendered(1));
    }

    // The header follows the connection panel; a login text stays through a refresh.
    void headerShowsTheLoginInformation()
    {
        // Emitted by hand, so no login is needed; init() wires only languageSignal, so the page
        // must listen to this one itself.
        emit connection->loginInfoSignal("Logged in at level 5");
        QCOMPARE(page->loginInfoLabel->text(), QString("Logged in at level 5"));
        page->update_text();
        QCOMPARE(page->loginInfoLabel->text(), QString("Logged in at level 5"));
    }

    void closeDisconnectsAndClosesTheSiblings()
    {
        std::string error;
        auto sim = startTestSimulator({}, SimulatorPort::Ephemeral, &error);
        QVERIFY2(sim, error.c_str());
        client.connect_tcp("127.0.0.1", QString::number(sim->tcpPort()));
        QVERIFY(client.connected());
        std::array<QWidget, 4> siblings;
        for (QWidget& sibling : siblings)
            sibling.show();
        page->set_windows_instances(&siblings[0], &siblings[1], &siblings[2], &siblings[3]);
        // The checks follow at once, so the disconnect and the closing of the siblings must happen
        // within close().
        QVERIFY(page->close());
        QVERIFY(!client.connected());
        for (const QWidget& sibling : siblings)
            QVERIFY(!sibling.isVisible());
    }
};

QTEST_MAIN(TestInfoPage)
#include "test_info_page.moc"
