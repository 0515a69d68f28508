#include "LinkPoller.h"

#include "CliSupport.h"
#include "Client.h"
#include "ConnectionError.h"
#include "MqttPublisher.h"
#include "SnapshotJson.h"

struct LinkPoller::Sensor {
    SensorEntry entry;
    std::unique_ptr<Client> client;
    QString name;   // empty until the serial number is known, when none was given
    QString state;  // "online", "lost"; empty before the first connection attempt
    QString error;  // why it is lost
    PollGrid::Clock::time_point nextAttempt{};
    quint64 publishedSnapshot = 0;  // the client's count of stored snapshots at the last publish
};

LinkPoller::LinkPoller(std::vector<SensorEntry> sensors, const PollGrid& grid, MqttPublisher& publisher,
                       Settings settings)
    : grid_(grid), publisher_(publisher), settings_(std::move(settings))
{
    for (SensorEntry& entry : sensors) {
        auto sensor = std::make_unique<Sensor>();
        sensor->name = entry.name;
        sensor->entry = std::move(entry);
        sensor->client = std::make_unique<Client>();
        sensors_.push_back(std::move(sensor));
    }
}

LinkPoller::~LinkPoller()
{
    thread_.request_stop();
    thread_.wait();
}

void LinkPoller::start()
{
    thread_.start([this] { run(); });
}

void LinkPoller::run()
{
    long long index = 0;
    bool overrunReported = false;  // once: a line too slow for its sensors stays so
    for (long long round = 0; settings_.count < 0 || round < settings_.count; ++round) {
        if (!thread_.sleep_until(grid_.point(index)))
            break;
        for (const auto& sensor : sensors_) {
            if (thread_.stop_requested())
                break;
            poll(*sensor, index);
        }
        const long long next = grid_.nextIndex(index, PollGrid::Clock::now());
        if (next > index + 1 && !overrunReported) {
            overrunReported = true;
            const std::string whose =
                sensors_.size() == 1 ? "its sensor" : "its " + std::to_string(sensors_.size()) + " sensors";
            cli::report(sensors_.front()->entry.link.where().toStdString() + ": polling " + whose
                        + " took longer than a second; seconds are skipped");
        }
        index = next;
    }
    for (const auto& sensor : sensors_)
        sensor->client->disconnect();
}

void LinkPoller::connect(Sensor& sensor, long long index)
{
    const LinkArguments& link = sensor.entry.link;
    Client& client = *sensor.client;
    if (link.useTcp()) {
        client.set_unit(link.unit());
        client.connect_tcp(link.host(), link.tcpPort());
    } else {
        client.connect(link.unit(), link.device());
        if (client.connected())
            client.flush();  // bytes left on the line from before
    }
    if (client.connected()) {
        setState(sensor, "online", grid_.secondText(index));
    } else {
        sensor.nextAttempt = grid_.point(index) + settings_.retryInterval;
        setState(sensor, "lost", grid_.secondText(index), "cannot connect to " + link.where());
    }
}

void LinkPoller::poll(Sensor& sensor, long long index)
{
    Client& client = *sensor.client;
    if (!client.connected()) {
        if (PollGrid::Clock::now() < sensor.nextAttempt)
            return;
        connect(sensor, index);
        if (!client.connected())
            return;
    }
    int stale = 0;
    try {
        stale = client.getData();
    } catch (const ConnectionError& lost) {
        client.disconnect();
        sensor.nextAttempt = grid_.point(index) + settings_.retryInterval;
        setState(sensor, "lost", grid_.secondText(index), QString::fromUtf8(lost.what()));
        return;
    }
    // A poll without a complete answer publishes nothing, nor does one whose registers could not be
    // decoded: the snapshot at hand would be an earlier second's values under this second's time.
    if (stale != 0 || client.snapshots_stored() == sensor.publishedSnapshot)
        return;
    sensor.publishedSnapshot = client.snapshots_stored();
    const MeasurementSnapshot snapshot = client.provideData();
    if (snapshot.DataDict.empty())
        return;
    const QString time = grid_.secondText(index);
    if (sensor.name.isEmpty()) {
        sensor.name = client.get_Nimbo_serial_number();
        // The state reached before the name was known.
        const QString state = sensor.state;
        sensor.state.clear();
        setState(sensor, state.toUtf8().constData(), time, sensor.error);
    }
    // The poll command's object, with the sensor and the poll's second added.
    const std::string payload = SnapshotJson::line(stale, snapshot, {{"sensor", sensor.name}, {"time", time}});
    publisher_.publish(topicOf(sensor, "measurement"), payload, settings_.qos, false);
}

void LinkPoller::setState(Sensor& sensor, const char* state, const QString& time, const QString& error)
{
    if (sensor.state == state)
        return;
    sensor.state = state;
    sensor.error = error;
    const QString who = sensor.name.isEmpty() ? sensor.entry.link.where() : sensor.name;
    cli::report(who.toStdString() + ' ' + state + (error.isEmpty() ? std::string() : ": " + error.toStdString()));
    if (sensor.name.isEmpty())
        return;  // published once the serial number names the sensor
    std::string payload = "{\"sensor\": " + SnapshotJson::quoted(sensor.name) + ", \"state\": \"" + state
                          + "\", \"time\": " + SnapshotJson::quoted(time);
    if (!error.isEmpty())
        payload += ", \"error\": " + SnapshotJson::quoted(error);
    publisher_.publish(topicOf(sensor, "status"), payload + "}", 1, true);
}

void LinkPoller::publishOffline(const QString& time)
{
    for (const auto& sensor : sensors_) {
        if (!sensor->name.isEmpty())
            setState(*sensor, "offline", time);
    }
}

std::string LinkPoller::topicOf(const Sensor& sensor, const char* leaf) const
{
    return (settings_.topic + '/' + sensor.name + '/' + leaf).toStdString();
}
