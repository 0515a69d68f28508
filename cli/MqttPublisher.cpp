#include "MqttPublisher.h"

#include "BrokerDiagnosis.h"
#include "CliSupport.h"
#include "SnapshotJson.h"
#include "Version.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <utility>

// Paho's callbacks, run on Paho's own threads with the publisher as their context.
struct MqttPublisher::Callbacks {
    static MqttPublisher& owner(void* context) { return *static_cast<MqttPublisher*>(context); }

    static void connected(void* context, char*) { owner(context).onConnected(); }
    static void connectionLost(void* context, char*) { owner(context).onConnectionLost(); }
    // The broker's DISCONNECT, with its reason; Paho reports the lost connection after it.
    static void disconnectedByBroker(void* context, MQTTProperties*, enum MQTTReasonCodes reason)
    {
        owner(context).brokerDisconnectReason_ = int(reason);
    }
    // The gateway subscribes to nothing, but Paho requires a receiver.
    static int messageArrived(void*, char* topic, int, MQTTAsync_message* message)
    {
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    }
    static void connectSucceeded(void* context, MQTTAsync_successData5*) { owner(context).onConnected(); }
    static void connectFailed(void* context, MQTTAsync_failureData5* response)
    {
        if (response)
            owner(context).onConnectFailed(response->code, int(response->reasonCode),
                                           response->message ? response->message : "");
        else
            owner(context).onConnectFailed(MQTTASYNC_FAILURE, 0, "");
    }
    static void delivered(void* context, MQTTAsync_successData5*) { ++owner(context).acknowledged_; }
    static void deliveryFailed(void* context, MQTTAsync_failureData5*) { ++owner(context).failed_; }
    static void disconnected(void* context)
    {
        MqttPublisher& publisher = owner(context);
        {
            std::lock_guard<std::mutex> guard(publisher.disconnect_lock);
            publisher.disconnectDone_ = true;
        }
        publisher.disconnect_done.notify_all();
    }
    static void disconnectSucceeded(void* context, MQTTAsync_successData5*) { disconnected(context); }
    static void disconnectFailed(void* context, MQTTAsync_failureData5*) { disconnected(context); }
};

MqttPublisher::MqttPublisher(Settings settings) : settings_(std::move(settings))
{
    maxMessages_ = std::clamp<long long>(settings_.bufferBytes / messageBytesBound, 1, INT_MAX);
}

MqttPublisher::~MqttPublisher()
{
    announcer_.request_stop();
    announcer_.wait();
    // The sender hands what is queued to the client before it ends: kept in the buffer folder.
    sender_.request_stop();
    sender_.wait();
    if (!client_)
        return;
    disconnect(std::chrono::seconds(2));
    destroyClient();
}

void MqttPublisher::destroyClient()
{
    // Ends Paho's threads once no client is left, so no callback outlives the publisher.
    MQTTAsync handle = client_;
    MQTTAsync_destroy(&handle);
    client_ = nullptr;
}

bool MqttPublisher::start(QString* error)
{
    MQTTAsync_createOptions options = MQTTAsync_createOptions_initializer;
    // MQTT 5: the broker says why it ends a session, so a take-over by another client of the same
    // id can be told apart from a lost link.
    options.MQTTVersion = MQTTVERSION_5;
    // Buffered from the start: a broker that is away when the gateway starts loses nothing either.
    options.sendWhileDisconnected = 1;
    options.allowDisconnectedSendAtAnyTime = 1;
    options.deleteOldestMessages = 1;
    options.restoreMessages = 1;
    // Paho counts its own pending connection attempt among the buffered messages: one more.
    options.maxBufferedMessages = int(std::min<long long>(maxMessages_ + 1, INT_MAX));
    if (!settings_.bufferDir.isEmpty()) {
        const std::string folder = settings_.bufferDir.toStdString();
        BufferFolderStore::Events events;
        events.refused = [this, folder](const std::string& reason) {
            cli::report("cannot write to the buffer folder " + folder + " (" + reason
                        + "): keeping unsent messages in memory, where a restart would lose them");
            requestAnnouncement();
        };
        store_ = std::make_unique<BufferFolderStore>(settings_.bufferDir, std::move(events));
    }
    MQTTAsync handle = nullptr;
    int code = MQTTAsync_createWithOptions(&handle, settings_.serverUri.c_str(), settings_.clientId.c_str(),
                                           store_ ? MQTTCLIENT_PERSISTENCE_USER : MQTTCLIENT_PERSISTENCE_NONE,
                                           store_ ? store_->persistence() : nullptr, &options);
    if (code == MQTTASYNC_SUCCESS) {
        client_ = handle;
        code = MQTTAsync_setCallbacks(client_, this, &Callbacks::connectionLost, &Callbacks::messageArrived, nullptr);
        if (code == MQTTASYNC_SUCCESS)
            code = MQTTAsync_setConnected(client_, this, &Callbacks::connected);
        if (code == MQTTASYNC_SUCCESS)
            code = MQTTAsync_setDisconnected(client_, this, &Callbacks::disconnectedByBroker);
    }
    if (code != MQTTASYNC_SUCCESS) {
        if (error)
            *error = "cannot create the MQTT client for " + QString::fromStdString(settings_.serverUri) + ": "
                     + QString::fromUtf8(MQTTAsync_strerror(code));
        if (client_)
            destroyClient();
        return false;
    }
    if (store_ && store_->unreadableCount() > 0)
        cli::report("moved " + std::to_string(store_->unreadableCount())
                    + " unreadable files of the buffer folder aside, into " + store_->unreadableFolder().toStdString());
    sender_.start([this] { send(); });
    announcer_.start([this] { announce(); });
    connectNow();
    return true;
}

void MqttPublisher::connectNow()
{
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer5;
    // The broker keeps the session, for good as MQTT 3.1.1's persistent sessions, and Paho resends
    // what was in flight when the link broke.
    options.cleanstart = 0;
    MQTTProperties properties = MQTTProperties_initializer;
    MQTTProperty expiry;
    expiry.identifier = MQTTPROPERTY_CODE_SESSION_EXPIRY_INTERVAL;
    expiry.value.integer4 = 0xFFFFFFFFu;  // never expires
    MQTTProperties_add(&properties, &expiry);
    options.connectProperties = &properties;
    options.keepAliveInterval = 20;
    options.connectTimeout = 5;
    // Paho retries on its own, also when the first attempt fails: only then does it send what was
    // buffered before the first connection.
    const int interval = int(std::max<long long>(settings_.reconnectInterval.count(), 1));
    options.automaticReconnect = 1;
    options.minRetryInterval = interval;
    options.maxRetryInterval = interval;
    // Paho copies what the options point to.
    const std::string willPayload = "{\"state\": \"offline\"}";
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    will.topicName = settings_.gatewayTopic.c_str();
    will.message = willPayload.c_str();
    will.qos = 1;
    will.retained = 1;
    options.will = &will;
    if (!settings_.username.empty()) {
        options.username = settings_.username.c_str();
        options.password = settings_.password.c_str();
    }
    const std::string trustStore = settings_.tlsCa.toStdString();
    MQTTAsync_SSLOptions tls = MQTTAsync_SSLOptions_initializer;
    if (!trustStore.empty()) {
        tls.trustStore = trustStore.c_str();
        tls.enableServerCertAuth = 1;
        tls.verify = 1;  // the certificate must name the host connected to
        options.ssl = &tls;
    }
    options.onSuccess5 = &Callbacks::connectSucceeded;
    options.onFailure5 = &Callbacks::connectFailed;
    options.context = this;
    const int code = MQTTAsync_connect(client_, &options);
    MQTTProperties_free(&properties);
    if (code != MQTTASYNC_SUCCESS)
        cli::report("cannot connect to the broker " + settings_.serverUri + ": " + MQTTAsync_strerror(code));
}

void MqttPublisher::onConnected()
{
    // Paho reports a connection both to the connect's listener and to the callback.
    if (connected_.exchange(true))
        return;
    failureReported_ = false;
    connectedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
    {
        std::lock_guard<std::mutex> guard(offline_lock);
        offline_ = 0;
    }
    cli::report("connected to the broker " + settings_.serverUri);
    requestAnnouncement();
}

void MqttPublisher::requestAnnouncement()
{
    {
        std::lock_guard<std::mutex> guard(announce_lock);
        announcePending_ = true;
    }
    announce_wake.notify_one();
}

void MqttPublisher::announce()
{
    std::unique_lock<std::mutex> guard(announce_lock);
    const std::stop_token stop = announcer_.stop_token();
    while (announce_wake.wait(guard, stop, [this] { return announcePending_ || !diagnosisPending_.empty(); })) {
        const bool announcing = std::exchange(announcePending_, false);
        const std::string diagnosing = std::exchange(diagnosisPending_, {});
        guard.unlock();
        if (!diagnosing.empty())
            reportConnectFailure(diagnosing);
        if (announcing)
            publish(settings_.gatewayTopic, onlinePayload(), 1, true);
        guard.lock();
    }
}

void MqttPublisher::onConnectionLost()
{
    connected_ = false;
    failureReported_ = false;
    const auto lived =
        std::chrono::steady_clock::now()
        - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(connectedAt_.load()));
    const int shortInARow = lived < shortConnection ? ++shortConnections_ : (shortConnections_ = 0);
    std::string cause;
    if (brokerDisconnectReason_.exchange(0) == MQTTREASONCODE_SESSION_TAKEN_OVER)
        cause = ": another client with the client id " + settings_.clientId + " took the session over";
    // Brokers that close the old connection without a word (mosquitto does with MQTT 3.1.1
    // clients, and some versions with MQTT 5 ones) leave only this pattern: two gateways of one
    // client id take the session from each other at every reconnection.
    else if (shortInARow == shortConnectionsForTakeover)
        cause = ": it closed the connection soon after accepting it, " + std::to_string(shortInARow)
                + " times in a row; likely another client with the client id " + settings_.clientId
                + " takes the session over";
    cli::report("lost the broker " + settings_.serverUri + cause + ", buffering");
}

void MqttPublisher::onConnectFailed(int code, int reasonCode, const std::string& message)
{
    // Once per outage: the attempts go on every reconnect interval.
    if (failureReported_.exchange(true))
        return;
    // Paho puts the broker's refusal (an MQTT 5 reason code) into the code.
    if (const int refusal = std::max(code, reasonCode); refusal >= MQTTREASONCODE_UNSPECIFIED_ERROR) {
        cli::report("cannot connect to the broker " + settings_.serverUri + ": " + BrokerDiagnosis::refusal(refusal)
                    + ", buffering");
        return;
    }
    // Paho only says that the attempt failed: the announcer finds out why, off Paho's thread.
    {
        std::lock_guard<std::mutex> guard(announce_lock);
        diagnosisPending_ = message.empty() ? "code " + std::to_string(code) : message;
    }
    announce_wake.notify_one();
}

void MqttPublisher::reportConnectFailure(const std::string& pahoMessage)
{
    std::string reason = BrokerDiagnosis::transportFailure(settings_.serverUri, settings_.tlsCa);
    if (reason.empty())
        reason = pahoMessage;
    if (!connected_)
        cli::report("cannot connect to the broker " + settings_.serverUri + ": " + reason + ", buffering");
}

std::string MqttPublisher::onlinePayload() const
{
    std::string payload = "{\"state\": \"online\", \"sensors\": " + std::to_string(settings_.sensors)
                          + ", \"version\": " + SnapshotJson::quoted(Version::number());
    if (dropped_ > 0)
        payload += ", \"dropped\": " + std::to_string(dropped_.load());
    if (store_ && store_->refusedCount() > 0)
        payload += ", \"buffer_refused\": " + std::to_string(store_->refusedCount());
    if (store_ && store_->unreadableCount() > 0)
        payload += ", \"buffer_unreadable\": " + std::to_string(store_->unreadableCount());
    return payload + "}";
}

void MqttPublisher::publish(const std::string& topic, const std::string& payload, int qos, bool retained)
{
    if (!client_)
        return;
    ++published_;
    {
        std::lock_guard<std::mutex> guard(outgoing_lock);
        outgoing_.push_back({topic, payload, qos, retained});
    }
    outgoing_wake.notify_one();
}

void MqttPublisher::send()
{
    std::unique_lock<std::mutex> guard(outgoing_lock);
    const std::stop_token stop = sender_.stop_token();
    // After a stop request the wait still returns true while messages are queued: none is left.
    while (outgoing_wake.wait(guard, stop, [this] { return !outgoing_.empty(); })) {
        std::deque<Outgoing> batch;
        batch.swap(outgoing_);
        guard.unlock();
        for (const Outgoing& message : batch)
            handToClient(message);
        guard.lock();
    }
}

void MqttPublisher::handToClient(const Outgoing& message)
{
    if (!connected_) {
        // Paho drops the oldest buffered message for a new one once the buffer is full.
        std::lock_guard<std::mutex> guard(offline_lock);
        if (offline_ >= maxMessages_)
            ++dropped_;
        else
            ++offline_;
    }
    MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
    response.onSuccess5 = &Callbacks::delivered;
    response.onFailure5 = &Callbacks::deliveryFailed;
    response.context = this;
    // Paho copies the topic and the payload before it returns.
    const int code = MQTTAsync_send(client_, message.topic.c_str(), int(message.payload.size()), message.payload.data(),
                                    message.qos, message.retained ? 1 : 0, &response);
    if (code != MQTTASYNC_SUCCESS) {
        ++failed_;
        cli::report("cannot publish to " + message.topic + ": " + MQTTAsync_strerror(code));
    }
}

long long MqttPublisher::unacknowledged() const
{
    return std::max(0LL, published_ - acknowledged_ - failed_ - dropped_);
}

bool MqttPublisher::deliver(std::chrono::steady_clock::time_point deadline)
{
    while (unacknowledged() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return acknowledged_ == published_;
}

bool MqttPublisher::finish(std::chrono::steady_clock::time_point deadline)
{
    if (!client_)
        return false;
    // No "online" after the "offline" below.
    announcer_.request_stop();
    announcer_.wait();
    publish(settings_.gatewayTopic, "{\"state\": \"offline\"}", 1, true);
    const bool delivered = deliver(deadline);
    if (!delivered)
        cli::report(std::to_string(published_ - acknowledged_) + " of " + std::to_string(published_)
                    + " messages were not acknowledged by the broker");
    // When not connected after all, the broker publishes the last will.
    disconnect(std::chrono::seconds(2));
    connected_ = false;
    return delivered;
}

bool MqttPublisher::disconnect(std::chrono::milliseconds timeout)
{
    if (!MQTTAsync_isConnected(client_))
        return false;
    {
        std::lock_guard<std::mutex> guard(disconnect_lock);
        disconnectDone_ = false;
    }
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = int(timeout.count());
    options.onSuccess5 = &Callbacks::disconnectSucceeded;
    options.onFailure5 = &Callbacks::disconnectFailed;
    options.context = this;
    if (MQTTAsync_disconnect(client_, &options) != MQTTASYNC_SUCCESS)
        return false;
    std::unique_lock<std::mutex> guard(disconnect_lock);
    return disconnect_done.wait_for(guard, timeout + std::chrono::seconds(1), [this] { return disconnectDone_; });
}
