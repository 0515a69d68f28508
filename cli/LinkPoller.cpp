#include "LinkPoller.h"

#include "CliSupport.h"
#include "Client.h"
#include "ConnectionError.h"
#include "MqttPublisher.h"
#include "SnapshotJson.h"

struct LinkPoller::Sensor {
    SensorEntry entry;
    std::unique_ptr<Client> client;
    QString name;            // empty until the serial number is known, when none was given
    QString linkLevel;       // the status's topic level while the name is empty
    QString state;           // "online", "lost"; empty before the first complete poll or loss
    QString error;           // why it is lost
    int unanswered = 0;      // polls in a row without a complete answer
    bool answering = false;  // the latest poll had a complete answer
    bool polled = false;     // at least one poll was tried this run
    bool answered = false;   // at least one poll had a complete answer this run
    PollGrid::Clock::time_point nextAttempt{};
    quint64 publishedSnapshot = 0;  // the client's count of stored snapshots at the last publish

    const QString& level() const { return name.isEmpty() ? linkLevel : name; }
};

LinkPoller::LinkPoller(std::vector<SensorEntry> sensors, const PollGrid& grid, MqttPublisher& publisher,
                       Settings settings)
    : grid_(grid), publisher_(publisher), settings_(std::move(settings))
{
    for (SensorEntry& entry : sensors) {
        auto sensor = std::make_unique<Sensor>();
        sensor->name = entry.name;
        sensor->linkLevel = entry.linkLevel();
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

bool LinkPoller::connect(Sensor& sensor, long long index)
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
    if (!client.connected())
        lose(sensor, index, "cannot connect to " + link.where());
    return client.connected();
}

void LinkPoller::poll(Sensor& sensor, long long index)
{
    Client& client = *sensor.client;
    if (sensor.state == "lost") {
        if (grid_.point(index) < sensor.nextAttempt)
            return;
        sensor.nextAttempt = grid_.point(index) + settings_.retryInterval;
    }
    sensor.polled = true;
    if (!client.connected() && !connect(sensor, index))
        return;
    // A sensor that left its latest poll unanswered, or has had none yet, is first asked for one
    // register: a silent one then costs its line a single time-out, not one per block, so that the
    // sensors sharing the line keep their second.
    if (!sensor.answering) {
        const Client::Probe probe = client.probe_address(client.unit());
        if (probe.outcome == Client::ProbeOutcome::ConnectionLost) {
            lose(sensor, index, probe.error);
            return;
        }
        if (probe.outcome == Client::ProbeOutcome::NoAnswer) {
            noAnswer(sensor, index, probe.error);
            return;
        }
    }
    int stale = 0;
    try {
        stale = client.getData();
    } catch (const ConnectionError& lost) {
        lose(sensor, index, QString::fromUtf8(lost.what()));
        return;
    }
    if (stale != 0) {
        noAnswer(sensor, index, client.last_poll_error());
        return;
    }
    sensor.unanswered = 0;
    sensor.answering = true;
    sensor.answered = true;
    // A poll whose registers could not be decoded publishes nothing: the snapshot at hand would be
    // an earlier second's values under this second's time.
    const bool stored = client.snapshots_stored() != sensor.publishedSnapshot;
    sensor.publishedSnapshot = client.snapshots_stored();
    const MeasurementSnapshot snapshot = stored ? client.provideData() : MeasurementSnapshot{};
    const bool decoded = !snapshot.DataDict.empty();
    if (decoded && sensor.name.isEmpty())
        nameBySerialNumber(sensor);
    const QString time = grid_.secondText(index);
    setState(sensor, "online", time);
    if (!decoded)
        return;
    // The poll command's object, with the sensor and the poll's second added.
    const std::string payload = SnapshotJson::line(stale, snapshot, {{"sensor", sensor.name}, {"time", time}});
    publisher_.publish(topicOf(sensor.name, "measurement"), payload, settings_.qos, false);
}

void LinkPoller::noAnswer(Sensor& sensor, long long index, const QString& reason)
{
    sensor.answering = false;
    // A lost sensor's failed try keeps it lost; a sensor answering until now gets a few polls.
    if (++sensor.unanswered < lostAfterPolls && sensor.state != "lost")
        return;
    lose(sensor, index,
         "no complete answer to " + QString::number(sensor.unanswered) + " polls in a row ("
             + (reason.isEmpty() ? QStringLiteral("no reason given") : reason) + ")");
}

void LinkPoller::lose(Sensor& sensor, long long index, const QString& error)
{
    // A connection that carried no answer for a while may be half open, or hold late replies: the
    // next try opens a fresh one.
    sensor.client->disconnect();
    sensor.answering = false;
    sensor.nextAttempt = grid_.point(index) + settings_.retryInterval;
    setState(sensor, "lost", grid_.secondText(index), error);
}

void LinkPoller::nameBySerialNumber(Sensor& sensor)
{
    sensor.name = sensor.client->get_Nimbo_serial_number();
    if (sensor.name == sensor.linkLevel)
        return;
    // An empty retained message clears the status kept under the link's name, by this run or an
    // earlier one: it would otherwise stand there for good. The state is published anew under the
    // name.
    publisher_.publish(topicOf(sensor.linkLevel, "status"), {}, 1, true);
    sensor.state.clear();
}

void LinkPoller::setState(Sensor& sensor, const QString& state, const QString& time, const QString& error)
{
    if (sensor.state == state)
        return;
    sensor.state = state;
    sensor.error = error;
    const QString who = sensor.name.isEmpty() ? sensor.entry.link.where() : sensor.name;
    cli::report(who.toStdString() + ' ' + state.toStdString()
                + (error.isEmpty() ? std::string() : ": " + error.toStdString()));
    std::string payload = "{\"sensor\": " + SnapshotJson::quoted(sensor.level()) + ", \"state\": \""
                          + state.toStdString() + "\", \"time\": " + SnapshotJson::quoted(time);
    if (!error.isEmpty())
        payload += ", \"error\": " + SnapshotJson::quoted(error);
    publisher_.publish(topicOf(sensor.level(), "status"), payload + "}", 1, true);
}

void LinkPoller::publishOffline(const QString& time)
{
    for (const auto& sensor : sensors_) {
        // A sensor still unnamed that published no status leaves nothing under its link's name.
        if (!sensor->name.isEmpty() || !sensor->state.isEmpty())
            setState(*sensor, "offline", time);
    }
}

QStringList LinkPoller::unansweredSensors() const
{
    QStringList sensors;
    for (const auto& sensor : sensors_) {
        if (sensor->polled && !sensor->answered)
            sensors.append((sensor->name.isEmpty() ? QStringLiteral("the device") : sensor->name) + " at "
                           + sensor->entry.link.where() + ", Modbus address "
                           + QString::number(sensor->entry.link.unit()));
    }
    return sensors;
}

std::string LinkPoller::topicOf(const QString& level, const char* leaf) const
{
    return (settings_.topic + '/' + level + '/' + leaf).toStdString();
}
