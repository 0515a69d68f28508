// Takes the user guide's screenshots: the real main window, logged in at level 4 and at level 0
// against the in-process simulator, every page shown with live values. Exits non-zero when a page
// cannot be reached or shows no live values, so a run proves that every page of the guide works.
//
// Usage: nimbo-screenshot-tour OUTPUT_DIR [LANGUAGE]   (run it through docs/screenshots.sh)
// LANGUAGE: 1 English (the guide's), 2 German, 3 Chinese, for looking at the other languages.
#include "Client.h"
#include "ConnectionFrame.h"
#include "Defines.h"
#include "InputPage.h"
#include "Language.h"
#include "LineLabel.h"
#include "Logging.h"
#include "Menu.h"
#include "NimboGUI.h"
#include "OutputNumerical.h"
#include "Simulator.h"
#include "Validation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
using std::chrono::milliseconds;

enum Tab { LoginTab, SettingsTab, OutputTab, InputTab, ValidationTab, InformationTab };

struct TourFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Short waits everywhere; the polls run five times a second so pages fill quickly.
SessionDurations tourDurations()
{
    SessionDurations durations;
    durations.polling.period = milliseconds(200);
    durations.login.connectWait = milliseconds(100);
    durations.login.passwordWait = milliseconds(1000);
    durations.identityStartDelay = milliseconds(200);
    durations.identityCheckPeriod = milliseconds(100);
    durations.validation.duration = 60;
    durations.validation.recordingThreshold = 20;
    durations.validation.progressPeriod = milliseconds(100);
    durations.validation.refusedLock = milliseconds(300);
    durations.validation.procedures = {milliseconds(300), milliseconds(300)};
    return durations;
}

void waitFor(const char* what, const std::function<bool()>& condition, int timeoutMs = 20000)
{
    if (!QTest::qWaitFor(condition, timeoutMs))
        throw TourFailure(std::string("timed out waiting for ") + what);
}

class Tour {
public:
    Tour(NimboGUI& window, nimbo::sim::Simulator& simulator, const nimbo::sim::SimulatorOptions& options, QDir output,
         QString workDir)
        : window_(window), sim_(simulator), options_(options), output_(std::move(output)), workDir_(std::move(workDir))
    { }

    void run()
    {
        fillConnectionPanel(options_.levelPasswords.at(4));
        save(window_, "login");

        window_.connectionFrame->loginButton->click();
        waitForLogin(4);
        waitForLiveValues();
        // The login page after the login: the panel shows the granted level.
        show(LoginTab);
        save(window_, "login-done");
        show(SettingsTab);
        save(window_, "settings");
        show(OutputTab);
        QTest::qWait(2000);  // ten polls drawn into the graph; nothing to wait for but time
        save(window_, "output");
        show(InputTab);
        waitFor("the input read-back", [this] {
            auto* current = window_.inputPage()->findChild<QLabel*>("extH2WIS_Current");
            return current && current->text() != "-" && !current->text().isEmpty();
        });
        save(window_, "input");
        show(InformationTab);
        save(window_, "information");

        logging();
        procedure();
        validationRun();

        logout();
        fillConnectionPanel(options_.levelPasswords.at(0));
        window_.connectionFrame->loginButton->click();
        waitForLogin(0);
        waitForLiveValues();
        show(SettingsTab);
        save(window_, "settings-level0");
        logout();
    }

private:
    void fillConnectionPanel(const std::string& levelPassword)
    {
        ConnectionFrame& frame = *window_.connectionFrame;
        frame.ipAddressTextBox->lineEdit->setText("127.0.0.1");
        frame.tcpPortTextBox->lineEdit->setText(QString::number(sim_.tcpPort()));
        frame.GUIPasswordBox->lineEdit->setText(QString::fromStdString(options_.interfacePassword));
        frame.levelPasswordBox->lineEdit->setText(QString::fromStdString(levelPassword));
        show(LoginTab);
    }

    void waitForLogin(int level)
    {
        waitFor("the login", [this] { return window_.connectionFrame->login_OK && window_.tabs->isTabEnabled(1); });
        const bool inputTab = window_.tabs->isTabEnabled(InputTab);
        if (inputTab != (level >= 4))
            throw TourFailure("the Input tab does not follow the granted level");
    }

    void waitForLiveValues()
    {
        waitFor("live values on the output page", [this] {
            auto* hs = window_.outputNumerical()->findChild<QLabel*>("value_Hs");
            bool ok = false;
            return hs && hs->text().toDouble(&ok) > 0 && ok;
        });
    }

    void logout()
    {
        window_.connectionFrame->loginButton->click();
        waitFor("the logout", [this] { return !window_.tabs->isTabEnabled(1); });
    }

    void show(Tab tab)
    {
        if (!window_.tabs->isTabEnabled(tab))
            throw TourFailure("tab " + std::to_string(tab) + " is not reachable");
        window_.tabs->setCurrentIndex(tab);
        QTest::qWait(100);  // one paint of the new page
    }

    void save(QWidget& widget, const QString& name)
    {
        const QString path = output_.filePath(name + ".png");
        if (!widget.grab().save(path))
            throw TourFailure("cannot write " + path.toStdString());
        std::printf("%s\n", qPrintable(path));
    }

    // Logging into a file of the temp folder for a few seconds: the panel shows the run.
    void logging()
    {
        Logging& panel = *window_.menu()->logging;
        const QString file = QDir(workDir_).filePath("Korvax.csv");
        panel.setFileChooser([file](QWidget*, const QString&, const QString&) { return file; });
        show(SettingsTab);
        panel.startLoggingButton->click();
        waitFor("logged rows", [&file] {
            QFile log(file);
            return log.open(QIODevice::ReadOnly) && log.readAll().count('\n') >= 3;
        });
        save(window_, "logging");
        panel.startLoggingButton->click();
        if (window_.client.get_is_logging())
            throw TourFailure("logging did not stop");
    }

    // The CO2 zero procedure with its checklist ticked, ready to start.
    void procedure()
    {
        show(ValidationTab);
        if (window_.validation()->procedures.empty())
            throw TourFailure("the validation page holds no procedure");
        QWidget& panel = *window_.validation()->procedures.front();
        for (QCheckBox* box : panel.findChildren<QCheckBox*>())
            box->setChecked(true);
        QTest::qWait(100);
        save(panel, "procedure");
    }

    // A validation run, shortened, caught while it is in progress.
    void validationRun()
    {
        Validation& page = *window_.validation();
        const QString file = QDir(workDir_).filePath("Korvax_validation.csv");
        page.setFileChooser([file](QWidget*, const QString&, const QString&) { return file; });
        show(ValidationTab);
        auto* checklist = page.findChild<QWidget*>("validationChecklistGroup");
        if (!checklist)
            throw TourFailure("the validation checklist is missing");
        for (QCheckBox* box : checklist->findChildren<QCheckBox*>())
            box->setChecked(true);
        page.findChild<QPushButton*>("startValidationButton")->click();
        auto* progress = page.findChild<QProgressBar*>("validationProgressBar");
        waitFor("the validation progress", [&] { return page.running() && progress && progress->value() >= 40; });
        save(window_, "validation");
        waitFor(
            "the end of the validation run", [&] { return !page.running(); }, 60000);
    }

    NimboGUI& window_;
    nimbo::sim::Simulator& sim_;
    const nimbo::sim::SimulatorOptions& options_;
    QDir output_;
    QString workDir_;
};

// A free port below 8000, the range the connection panel accepts.
std::unique_ptr<nimbo::sim::Simulator> startSimulator(nimbo::sim::SimulatorOptions& options)
{
    std::string reason;
    for (int attempt = 0; attempt < 50; ++attempt) {
        options.tcpPort = 7000 + int((QCoreApplication::applicationPid() + 31 * attempt) % 1000);
        auto simulator = std::make_unique<nimbo::sim::Simulator>(options);
        if (simulator->start(&reason))
            return simulator;
    }
    throw TourFailure("the simulator does not start: " + reason);
}
}  // namespace

int main(int argc, char** argv)
{
    const int language = argc == 3 ? std::atoi(argv[2]) : 1;
    if (argc < 2 || argc > 3 || language < 1 || language > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [LANGUAGE 1-3]\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(NimboGUI::setup_color(Defines::edition));
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.exists() && !QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // A settings store of its own: the default window size and English, whatever the user set.
    QTemporaryDir workDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, workDir.path());
    if (!Language::instance(Defines::edition).loaded()) {
        std::fprintf(stderr, "the language table cannot be read\n");
        return 1;
    }
    Language::instance().current_language = language;
    try {
        nimbo::sim::SimulatorOptions options;
        options.timeScale = 1000;  // the sensor's boost of the validation run is over at once
        auto simulator = startSimulator(options);
        NimboGUI window(app, Defines::edition, tourDurations());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 10000))
            throw TourFailure("the main window is not shown");
        Tour(window, *simulator, options, output, workDir.path()).run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "screenshot tour: %s\n", failure.what());
        return 1;
    }
    return 0;
}
