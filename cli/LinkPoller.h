#pragma once
#include "PollGrid.h"
#include "SensorList.h"
#include "StoppableThread.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class Client;
class MqttPublisher;

// The sensors of one link (one serial line, or one TCP host and port), polled in turn on the
// link's own thread at each point of the shared grid. Links run side by side, so a slow or lost
// link delays no other. A link whose round of polls overruns the next point skips the points it
// missed. A sensor whose link is lost is reported "lost" and retried every `retryInterval`, at
// the grid points.
class LinkPoller {
public:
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
    // Publishes each named sensor's status "offline" (after join()).
    void publishOffline(const QString& time);

private:
    struct Sensor;
    void run();
    void poll(Sensor& sensor, long long index);
    void connect(Sensor& sensor, long long index);
    void setState(Sensor& sensor, const char* state, const QString& time, const QString& error = {});
    std::string topicOf(const Sensor& sensor, const char* leaf) const;

    std::vector<std::unique_ptr<Sensor>> sensors_;  // the link's thread only, once started
    const PollGrid grid_;
    MqttPublisher& publisher_;
    const Settings settings_;
    StoppableThread thread_;  // last, so it is joined before the other members go
};
