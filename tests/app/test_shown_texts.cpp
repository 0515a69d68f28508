// Every text the window shows or opens, in each of its three languages, logged out and logged in
// against the simulator: labels, buttons, group and tab titles, tool tips, drop-down entries and
// the help dialogs behind the information icons.
#include "AnalogCalib.h"
#include "ConnectionFrame.h"
#include "DropDownLabel.h"
#include "FormTestSupport.h"
#include "InfoLabel.h"
#include "Language.h"
#include "LineLabel.h"
#include "LiveSessionSupport.h"
#include "Menu.h"
#include "MouseReach.h"
#include "NimboGUI.h"
#include "SettingsSandbox.h"
#include "SetupFrame.h"
#include "TestSimulator.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

const QStringList languageNames{"", "English", "German", "Chinese"};

// Every text `root` and its children show: labels, buttons, group titles, tool tips, drop-down
// entries, placeholder texts, tab titles and window titles; each with the widget it belongs to.
QList<QPair<QString, QString>> shownTexts(QWidget* root)
{
    QList<QPair<QString, QString>> texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const QString who = testsupport::describe(widget);
        const auto add = [&](const QString& text) {
            if (!text.isEmpty())
                texts.append({text, who});
        };
        add(widget->toolTip());
        if (widget->isWindow())
            add(widget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group->title());
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            add(line->placeholderText());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
    }
    return texts;
}

// Opens the help dialog of `info` with a click where the user sees its icon and returns what the
// dialog showed: its text and its buttons' texts. The dialog is closed again.
QStringList helpDialogTexts(InfoLabel* info)
{
    QStringList seen;
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [&seen, watch] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        watch->stop();
        seen << box->text();
        for (QAbstractButton* button : box->buttons())
            seen << button->text();
        box->done(0);
    });
    if (!info->isEnabled() || !testsupport::bringIntoView(info)) {
        delete watch;
        return {};
    }
    watch->start(10);
    QTest::mouseClick(info, Qt::LeftButton);  // returns once the dialog is closed
    delete watch;
    return seen;
}

}  // namespace

class TestShownTexts : public QObject {
    Q_OBJECT
    testsupport::SettingsSandbox configDir;
    std::unique_ptr<nimbo::sim::Simulator> sim;
    // English texts that the other languages word differently: shown in German or Chinese, one of
    // them is a text left untranslated.
    QSet<QString> englishOnly[4];
    int dialogsOpened = 0;  // by the latest problems()

    // Every problem of the texts the window shows now, one line each.
    QStringList problems(NimboGUI& window, int language)
    {
        QStringList found;
        dialogsOpened = 0;
        for (const auto& [text, who] : shownTexts(&window)) {
            if (text.startsWith("E!"))
                found << who + ": " + text;
            else if (englishOnly[language].contains(text))
                found << who + " left in English: " + text;
        }
        for (InfoLabel* info : window.findChildren<InfoLabel*>()) {
            // Out of the user's reach now (a field hidden, a tab disabled): its text at least.
            QStringList dialog = helpDialogTexts(info);
            dialogsOpened += dialog.isEmpty() ? 0 : 1;
            if (dialog.isEmpty())
                dialog << Language::instance().translate(info->infoText()) << Language::instance().translate("Close");
            for (const QString& text : dialog)
                if (text.startsWith("E!") || englishOnly[language].contains(text))
                    found << "help of " + info->infoText() + ": " + text;
            if (!dialog.contains(Language::instance().translate("Close")))
                found << "help of " + info->infoText() + " has no button " + Language::instance().translate("Close");
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        configDir.redirect();
        std::string error;
        sim = startTestSimulator({}, SimulatorPort::PanelRange, &error);
        QVERIFY2(sim, error.c_str());
        Language table(1, Language::instance(1).filePathLanguages());
        QVERIFY(table.loaded());
        for (const QString& keyword : table.all_key_words) {
            table.current_language = 1;
            const QString english = table.translate(keyword);
            for (int language = 2; language <= 3; ++language) {
                table.current_language = language;
                if (table.translate(keyword) != english)
                    englishOnly[language].insert(english);
            }
        }
        QVERIFY(englishOnly[2].contains("Apply"));
    }
    void cleanup() { Language::instance().current_language = 1; }

    void noTextIsTranslatedTwiceOrLeftUntranslated_data()
    {
        QTest::addColumn<int>("language");
        for (int language = 1; language <= 3; ++language)
            QTest::newRow(qPrintable(languageNames[language])) << language;
    }
    void noTextIsTranslatedTwiceOrLeftUntranslated()
    {
        QFETCH(int, language);
        NimboGUI window(*qApp, 1, testsupport::liveSessionDurations());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionFrame& panel = *window.connectionFrame;
        // Picked on the panel, as the user switches; first another one, so that every text is
        // refreshed from its keyword.
        QVERIFY(testsupport::pickItem(panel.LanguageDropDownLabel, language == 1 ? 1 : 0));
        QVERIFY(testsupport::pickItem(panel.LanguageDropDownLabel, language - 1));
        QCOMPARE(Language::instance().current_language.load(), language);
        QTRY_VERIFY(window.menu());

        const auto text = [](const char* keyword) { return Language::instance().translate(keyword); };
        QCOMPARE(panel.ipAddressTextBox->label->text(), text("IPAddress"));
        QCOMPARE(panel.tcpPortTextBox->label->text(), text("TCPPort"));
        QCOMPARE(window.menu()->setupFrame->calibrationPanel()->applyCalibButton->text(), text("Apply"));
        QStringList found = problems(window, language);
        QVERIFY2(found.isEmpty(), qPrintable("logged out: " + found.join("\n")));

        testsupport::loginThroughPanel(window, sim->tcpPort(), "LEVEL5");
        QTRY_VERIFY_WITH_TIMEOUT(window.tabs->isTabEnabled(5), 10000);
        found = problems(window, language);
        QVERIFY2(found.isEmpty(), qPrintable("logged in: " + found.join("\n")));
        // Most help icons are within the user's reach now (the others sit on hidden fields).
        QVERIFY2(dialogsOpened > window.findChildren<InfoLabel*>().size() / 2,
                 qPrintable(QString::number(dialogsOpened)));

        QVERIFY(testsupport::clickAsUser(panel.loginButton));
        QTRY_VERIFY(!panel.login_OK);
        found = problems(window, language);
        QVERIFY2(found.isEmpty(), qPrintable("logged out again: " + found.join("\n")));
    }
};

QTEST_MAIN(TestShownTexts)
#include "test_shown_texts.moc"
