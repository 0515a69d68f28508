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
#include <iostream>
#include <map>
#include <thread>

namespace {

// How long the end waits for the broker to acknowledge what is still buffered.
constexpr std::chrono::seconds deliveryWait{10};
constexpr const char* passwordVariable = "NIMBO_MQTT_PASSWORD";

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

int runPublish(const PublishOptions& options)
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
    settings.gatewayTopic = (options.topic + "/gateway/" + options.clientId).toStdString();
    settings.sensors = int(options.sensors.size());
    settings.bufferDir = options.bufferDir;
    settings.bufferBytes = options.bufferMegabytes * 1024 * 1024;
    settings.tlsCa = options.tlsCa;
    settings.username = options.username.toStdString();
    if (const char* password = std::getenv(passwordVariable)) {
        if (options.username.isEmpty())
            std::cerr << "nimbo-cli: " << passwordVariable << " is set but no --username is given; connecting without\n";
        else
            settings.password = password;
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
    for (const auto& poller : pollers)
        poller->stop();
    for (const auto& poller : pollers)
        poller->join();

    const QString end = nowText();
    for (const auto& poller : pollers)
        poller->publishOffline(end);
    const bool delivered = publisher.finish(std::chrono::steady_clock::now() + deliveryWait);
    return delivered ? 0 : 1;
}
