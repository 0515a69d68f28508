#pragma once
#include "BufferFolderStore.h"
#include "StoppableThread.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// The gateway's one connection to the broker, over Eclipse Paho's asynchronous C client: while the
// broker cannot be reached, Paho keeps the messages in order (in memory, and in files when a
// buffer folder is given) and sends them after the reconnection. Publishing never blocks a poll.
// Any thread may publish. The C client rather than its C++ layer: that layer adds a shared token
// object per message, whose last release in the publishing thread cannot be ordered after Paho's
// thread signalled it by anything a race detector sees, and a second copy of every message.
class MqttPublisher {
public:
    struct Settings {
        std::string serverUri;  // "tcp://HOST:PORT" or "ssl://HOST:PORT"
        std::string clientId;
        std::string gatewayTopic;  // PREFIX/gateway/CLIENT_ID
        int sensors = 0;
        QString bufferDir;       // empty: memory only
        long long bufferBytes = 0;  // messages beyond this are dropped, oldest first
        QString tlsCa;           // empty: plain TCP
        std::string username;    // empty: anonymous
        std::string password;
        std::chrono::seconds reconnectInterval{1};
    };

    // A measurement message takes at most this many bytes: the buffer's byte limit becomes a
    // count of messages, the unit Paho limits its buffer in.
    static constexpr long long messageBytesBound = 2048;

    explicit MqttPublisher(Settings settings);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Creates the client (restoring what a previous run left in the buffer folder) and starts
    // connecting; Paho then reconnects every reconnect interval, also when the first attempt
    // fails. False with the reason when the client cannot be made.
    bool start(QString* error);
    bool connected() const { return connected_; }

    // Queues one message for the client, which sends it at once or buffers it until the broker is
    // back. Returns without waiting for the client's lock, which its own threads hold while they
    // write to the broker.
    void publish(const std::string& topic, const std::string& payload, int qos, bool retained);

    // Messages this run published that the broker has not acknowledged yet.
    long long unacknowledged() const;
    long long dropped() const { return dropped_; }
    // Waits until every message of this run is acknowledged, or until `deadline`; true when all
    // were acknowledged.
    bool deliver(std::chrono::steady_clock::time_point deadline);
    // Publishes the gateway's "offline" itself, waits for it until `deadline` and disconnects,
    // so the broker does not publish the last will.
    bool finish(std::chrono::steady_clock::time_point deadline);

    // {"state": "online", "sensors": N, "version": V} and the counts of trouble once there is some:
    // messages dropped from a full buffer, messages the buffer folder refused (kept in memory
    // instead), unreadable files moved out of the buffer folder at start.
    std::string onlinePayload() const;
    // Messages the buffer folder refused this run; 0 without a folder.
    long long bufferRefused() const { return store_ ? store_->refusedCount() : 0; }

private:
    struct Callbacks;
    friend struct Callbacks;
    void onConnected();
    void onConnectionLost();
    void onConnectFailed(int code, int reasonCode, const std::string& message);
    void connectNow();
    // The announcer's body: publishes the online status after each connection, and finds out why an
    // attempt failed. Paho's callbacks only ask for these, as publishing from inside them takes
    // Paho's locks in the reverse order and the diagnosis blocks.
    void announce();
    void requestAnnouncement();
    // Says once why the broker cannot be reached; `pahoMessage` when no step of the connection fails.
    void reportConnectFailure(const std::string& pahoMessage);
    // The sender's body: hands the queued messages to the client, in the order they came. One
    // thread does it, so the link threads, which all finish their polls within the same few
    // milliseconds, do not queue up on the client's lock.
    void send();
    struct Outgoing {
        std::string topic;
        std::string payload;
        int qos = 1;
        bool retained = false;
    };
    void handToClient(const Outgoing& message);

    Settings settings_;
    long long maxMessages_ = 0;
    void* client_ = nullptr;  // Paho's MQTTAsync handle
    std::unique_ptr<BufferFolderStore> store_;  // with a buffer folder; outlives the client
    // Disconnects and waits for it until `timeout`; false when the broker was not connected.
    bool disconnect(std::chrono::milliseconds timeout);
    void destroyClient();

    std::atomic<bool> connected_{false};
    std::atomic<bool> failureReported_{false};  // a failed attempt of this outage was reported
    std::atomic<int> brokerDisconnectReason_{0};  // the reason of the broker's last DISCONNECT
    // Connections the broker closed this soon after accepting them, this many times in a row, point
    // to another client of the same client id. Two such gateways hold the session for 3-6 s each in
    // turn, as long as Paho takes to reconnect.
    static constexpr std::chrono::seconds shortConnection{15};
    static constexpr int shortConnectionsForTakeover = 2;
    std::atomic<std::chrono::steady_clock::rep> connectedAt_{0};
    std::atomic<int> shortConnections_{0};
    std::atomic<long long> published_{0};
    std::atomic<long long> acknowledged_{0};
    std::atomic<long long> failed_{0};  // refused by the client or failed in delivery
    std::atomic<long long> dropped_{0};
    // Messages handed to the client since the connection was lost: what its buffer holds.
    // Each lock below is taken alone, never while calling the client or inside another lock.
    std::mutex offline_lock;  // offline_
    long long offline_ = 0;
    std::mutex disconnect_lock;  // disconnectDone_
    std::condition_variable disconnect_done;
    bool disconnectDone_ = false;
    std::mutex announce_lock;  // announcePending_, diagnosisPending_
    std::condition_variable_any announce_wake;
    bool announcePending_ = false;
    std::string diagnosisPending_;  // Paho's word on a failed attempt whose cause is to be found
    std::mutex outgoing_lock;  // outgoing_
    std::condition_variable_any outgoing_wake;
    std::deque<Outgoing> outgoing_;
    // Last, so they are joined before the client goes; the announcer first, as it publishes.
    StoppableThread sender_;
    StoppableThread announcer_;
};
