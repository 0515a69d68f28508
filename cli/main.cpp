// nimbo-cli: polls a sensor with the tool's own client and prints the snapshots as JSON lines, logs
// them to CSV files with the tool's own log writer, or publishes many sensors to an MQTT broker.
#include "CliSupport.h"
#include "Client.h"
#include "ConnectionError.h"
#include "Language.h"
#include "LogCommand.h"
#include "LogOptions.h"
#include "PollOptions.h"
#include "PublishCommand.h"
#include "PublishOptions.h"
#include "SnapshotJson.h"
#include "Version.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <iostream>

#ifdef NIMBO_JEMALLOC
// jemalloc's settings, read at its start. Two arenas and no per-thread caches: the gateway's
// hundreds of link threads each allocate a few kilobytes a second, and a cache or an arena per
// thread would hold far more than that. Freed pages go back to the system over about two seconds,
// so resident memory follows what is in use.
extern "C" const char* malloc_conf;
const char* malloc_conf = "narenas:2,tcache:false,dirty_decay_ms:2000,muzzy_decay_ms:0";
#endif

namespace {

int runPoll(Client& client, const PollOptions& options)
{
    const QString where = cli::where(options);
    const std::atomic<bool> noStop{false};
    bool anyComplete = false;
    const auto start = cli::Clock::now();
    for (long long poll = 0; options.count < 0 || poll < options.count; ++poll) {
        if (!cli::sleepUntil(start + std::chrono::seconds(poll), noStop))
            break;
        int stale = 0;
        try {
            stale = client.getData();
        } catch (const ConnectionError& lost) {
            std::cerr << "nimbo-cli: lost the connection to " << where.toStdString() << ": " << lost.what() << '\n';
            return 1;
        }
        const MeasurementSnapshot snapshot = client.provideData();
        // A poll counts once its registers arrived and decoded into a snapshot.
        anyComplete = anyComplete || (stale == 0 && !snapshot.DataDict.empty());
        const std::string line = SnapshotJson::line(stale, snapshot) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    client.disconnect();
    if (!anyComplete) {
        std::cerr << "nimbo-cli: " << cli::noAnswer(options).toStdString() << '\n';
        return 1;
    }
    return 0;
}

bool loadLanguage()
{
    Language& language = Language::instance();
    if (!language.loaded()) {
        std::cerr << "nimbo-cli: cannot read the language table " << language.filePathLanguages().toStdString() << ": "
                  << language.loadError().toStdString() << '\n';
        return false;
    }
    language.current_language = 1;  // English messages and log headers
    return true;
}

int runPublishCommand(const QStringList& arguments)
{
    QString error;
    const std::optional<PublishOptions> options = PublishOptions::parse(arguments, &error);
    if (!options) {
        std::cerr << "nimbo-cli: " << error.toStdString() << '\n' << PublishOptions::usage();
        return 2;
    }
    // Taken before anything else runs, so that it leaves the environment at once.
    const std::optional<std::string> password = takeBrokerPassword();
    if (!options->username.isEmpty() && !password) {
        std::cerr << "nimbo-cli: --username needs the password in the environment variable " << brokerPasswordVariable
                  << ", which is not set\n"
                  << PublishOptions::usage();
        return 2;
    }
    if (!options->username.isEmpty() && options->tlsCa.isEmpty())
        std::cerr << "nimbo-cli: warning: --username without --tls-ca: the password travels to the broker in clear "
                     "text\n";
    if (!loadLanguage())
        return 1;
    // After the first interrupt the gateway waits for the broker; a second one ends it at once.
    cli::installInterruptHandlers(true);
    return runPublish(*options, password);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments == QStringList{"--version"}) {
        std::cout << Version::text("nimbo-cli").toStdString() << '\n';
        return 0;
    }
    const bool log = !arguments.isEmpty() && arguments.first() == "log";
    const bool poll = !arguments.isEmpty() && arguments.first() == "poll";
    const bool publish = !arguments.isEmpty() && arguments.first() == "publish";
    // Help comes first or right after the command, where it cannot be an option's value.
    const auto isHelp = [](const QString& argument) { return argument == "--help" || argument == "-h"; };
    if (publish && isHelp(arguments.value(1))) {
        std::cout << PublishOptions::usage();
        return 0;
    }
    if ((!arguments.isEmpty() && isHelp(arguments.first())) || ((log || poll) && isHelp(arguments.value(1)))) {
        std::cout << (log ? "" : PollOptions::usage()) << (poll ? "" : LogOptions::usage())
                  << (log || poll ? "" : PublishOptions::usage() + "usage: nimbo-cli --version\n");
        return 0;
    }
    cli::routeConsoleToStandardError();
    if (publish)
        return runPublishCommand(arguments);
    QString error;
    std::optional<PollOptions> pollOptions;
    std::optional<LogOptions> logOptions;
    if (log)
        logOptions = LogOptions::parse(arguments, &error);
    else
        pollOptions = PollOptions::parse(arguments, &error);
    if (!pollOptions && !logOptions) {
        std::cerr << "nimbo-cli: " << error.toStdString() << '\n'
                  << (log ? LogOptions::usage() : PollOptions::usage()) << (log || poll ? "" : LogOptions::usage())
                  << (log || poll ? "" : PublishOptions::usage() + "usage: nimbo-cli --version\n");
        return 2;
    }
    const PollOptions& connection = log ? logOptions->connection : *pollOptions;
    if (log) {
        const QString problem = logFolderProblem(logOptions->file);
        if (!problem.isEmpty()) {
            std::cerr << "nimbo-cli: " << problem.toStdString() << '\n';
            return 2;
        }
    }
    if (!loadLanguage())
        return 1;

    Client client;
    client.set_validation_running(connection.validation);
    if (!cli::connect(client, connection))
        return 1;
    cli::installInterruptHandlers();
    return log ? runLog(client, *logOptions) : runPoll(client, *pollOptions);
}
