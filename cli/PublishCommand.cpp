#include "PublishCommand.h"

#include "BrokerDiagnosis.h"
#include "CliSupport.h"
#include "LinkPoller.h"
#include "MqttPublisher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

// How long the end waits for the broker to acknowledge what is still buffered.
constexpr std::chrono::seconds deliveryWait{10};
// For tests only: the retry interval of lost sensors in milliseconds, so that they need not wait
// out the 5 s of service.
constexpr const char* retryVariable = "NIMBO_GATEWAY_RETRY_MS";

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'");
}

}  // namespace

QString bufferFolderProblem(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return "cannot create the buffer folder " + folder;
    QFile probe(QDir(folder).filePath(".nimbo-write-test"));
    if (!probe.open(QIODevice::WriteOnly) || probe.write("x", 1) != 1 || !probe.flush()) {
        const QString reason = probe.errorString();
        probe.close();
        probe.remove();
        return "cannot write to the buffer folder " + folder + ": " + reason;
    }
    probe.close();
    probe.remove();
    return {};
}

std::optional<std::string> takeBrokerPassword()
{
    // unsetenv() only drops the entry from `environ`: the block the process started with, which
    // /proc/PID/environ shows, keeps the bytes. Every entry of the variable is wiped, as a
    // process may be started with one twice.
    const std::string prefix = std::string(brokerPasswordVariable) + '=';
    std::optional<std::string> password;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            continue;
        char* value = *entry + prefix.size();
        if (!password)
            password = value;
        std::memset(value, 0, std::strlen(value));
    }
    unsetenv(brokerPasswordVariable);
    return password;
}

int runPublish(const PublishOptions& options, const std::optional<std::string>& password)
{
    if (!options.bufferDir.isEmpty()) {
        // A file-size limit then fails the write, which the buffer folder handles, instead of
        // killing the gateway.
        std::signal(SIGXFSZ, SIG_IGN);
        const QString problem = bufferFolderProblem(options.bufferDir);
        if (!problem.isEmpty()) {
            std::cerr << "nimbo-cli: " << problem.toStdString() << '\n';
            return 2;
        }
    }
    if (!options.tlsCa.isEmpty() && !QFileInfo(options.tlsCa).isReadable()) {
        std::cerr << "nimbo-cli: cannot read the CA certificates " << options.tlsCa.toStdString() << '\n';
        return 2;
    }
    // Paho would try every second with a file that trusts nothing, and fail each time.
    if (!options.tlsCa.isEmpty() && BrokerDiagnosis::pemCertificates(options.tlsCa) == 0) {
        std::cerr << "nimbo-cli: " << options.tlsCa.toStdString() << " holds no PEM certificate\n";
        return 2;
    }
    MqttPublisher::Settings settings;
    settings.serverUri = options.serverUri();
    settings.clientId = options.clientId.toStdString();
    settings.gatewayTopic = (options.topic + '/' + SensorList::gatewayLevel + '/' + options.clientId).toStdString();
    settings.sensors = int(options.sensors.size());
    settings.bufferDir = options.bufferDir;
    settings.bufferBytes = options.bufferMegabytes * 1024 * 1024;
    settings.tlsCa = options.tlsCa;
    settings.username = options.username.toStdString();
    if (password) {
        if (options.username.isEmpty())
            std::cerr << "nimbo-cli: " << brokerPasswordVariable
                      << " is set but no --username is given; connecting without\n";
        else
            settings.password = *password;
    }
    MqttPublisher publisher(std::move(settings));
    QString error;
    if (!publisher.start(&error)) {
        std::cerr << "nimbo-cli: " << error.toStdString() << '\n';
        return 1;
    }

    // One poller per link, in the order the links first appear.
    std::vector<QString> linkOrder;
    std::map<QString, std::vector<SensorEntry>> byLink;
    for (const SensorEntry& sensor : options.sensors) {
        const QString key = sensor.linkKey();
        if (!byLink.count(key))
            linkOrder.push_back(key);
        byLink[key].push_back(sensor);
    }
    LinkPoller::Settings pollSettings;
    pollSettings.topic = options.topic;
    pollSettings.qos = options.qos;
    pollSettings.count = options.count;
    bool retryGiven = false;
    const int retryMs = qEnvironmentVariableIntValue(retryVariable, &retryGiven);
    if (retryGiven && retryMs > 0)
        pollSettings.retryInterval = std::chrono::milliseconds(retryMs);
    const PollGrid grid = PollGrid::alignedToMidSecond();
    std::vector<std::unique_ptr<LinkPoller>> pollers;
    for (const QString& key : linkOrder)
        pollers.push_back(std::make_unique<LinkPoller>(std::move(byLink[key]), grid, publisher, pollSettings));
    for (const auto& poller : pollers)
        poller->start();

    const auto allFinished = [&pollers] {
        for (const auto& poller : pollers) {
            if (!poller->finished())
                return false;
        }
        return true;
    };
    while (!cli::interrupted && !allFinished())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (cli::interrupted)
        cli::report("interrupted: delivering what is buffered, for up to " + std::to_string(deliveryWait.count())
                    + " s; interrupt again to end at once");
    for (const auto& poller : pollers)
        poller->stop();
    for (const auto& poller : pollers)
        poller->join();

    const QString end = nowText();
    for (const auto& poller : pollers)
        poller->publishOffline(end);
    const bool delivered = publisher.finish(std::chrono::steady_clock::now() + deliveryWait);
    // As the poll command, a run that never heard from a sensor failed, whatever was delivered.
    bool allAnswered = true;
    for (const auto& poller : pollers) {
        for (const QString& sensor : poller->unansweredSensors()) {
            cli::report("no complete answer from " + sensor.toStdString());
            allAnswered = false;
        }
    }
    return delivered && allAnswered ? 0 : 1;
}
