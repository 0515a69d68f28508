#pragma once
#include "PollGrid.h"
#include "SensorList.h"
#include "StoppableThread.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class Client;
class MqttPublisher;

// The sensors of one link (one serial line, or one TCP host and port), polled in turn on the
// link's own thread at each point of the shared grid. Links run side by side, so a slow or lost
// link delays no other. A link whose round of polls overruns the next point skips the points it
// missed. A sensor whose link is lost, or that leaves `lostAfterPolls` polls in a row without a
// complete answer, is reported "lost" and tried again every `retryInterval`, at the grid points
// within its line's round; its next complete poll reports it "online".
class LinkPoller {
public:
    static constexpr int lostAfterPolls = 5;

    struct Settings {
        QString topic;  // the prefix
        int qos = 1;
        long long count = -1;  // polls per sensor; -1: until stopped
        std::chrono::milliseconds retryInterval{5000};
    };

    // The clients are made here, on the calling thread, in the language current now.
    LinkPoller(std::vector<SensorEntry> sensors, const PollGrid& grid, MqttPublisher& publisher, Settings settings);
    ~LinkPoller();
    LinkPoller(const LinkPoller&) = delete;
    LinkPoller& operator=(const LinkPoller&) = delete;

    void start();
    // Ends the polling after the poll in progress.
    void stop() { thread_.request_stop(); }
    // True once the thread has made its count of polls, or stopped.
    bool finished() const { return !thread_.isRunning(); }
    // Waits for the thread to end.
    void join() { thread_.wait(); }
    // Publishes "offline" for each sensor that is named or has a status (after join()).
    void publishOffline(const QString& time);
    // "NAME at WHERE, Modbus address N" for each sensor polled without a single complete answer
    // (after join()).
    QStringList unansweredSensors() const;

private:
    struct Sensor;
    void run();
    void poll(Sensor& sensor, long long index);
    bool connect(Sensor& sensor, long long index);
    // A poll without a complete answer: "lost" once there were `lostAfterPolls` in a row.
    void noAnswer(Sensor& sensor, long long index, const QString& reason);
    // Closes the sensor's connection, so that its next try starts afresh, and reports it lost.
    void lose(Sensor& sensor, long long index, const QString& error);
    // Names the sensor by its serial number, moving its status off the link's name.
    void nameBySerialNumber(Sensor& sensor);
    void setState(Sensor& sensor, const QString& state, const QString& time, const QString& error = {});
    std::string topicOf(const QString& level, const char* leaf) const;

    std::vector<std::unique_ptr<Sensor>> sensors_;  // the link's thread only, once started
    const PollGrid grid_;
    MqttPublisher& publisher_;
    const Settings settings_;
    StoppableThread thread_;  // last, so it is joined before the other members go
};
