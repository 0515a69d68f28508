#include "MqttPublisher.h"

#include "CliSupport.h"
#include "SnapshotJson.h"
#include "Version.h"

#include <mqtt/async_client.h>

#include <algorithm>
#include <climits>
#include <thread>

// Paho's callbacks and action listeners, run on Paho's own thread.
class MqttPublisher::Callbacks : public mqtt::callback {
public:
    explicit Callbacks(MqttPublisher& owner) : owner_(owner), connect_(owner), delivery_(owner) { }

    void connected(const std::string&) override { owner_.onConnected(); }
    void connection_lost(const std::string&) override { owner_.onConnectionLost(); }

    class ConnectListener : public mqtt::iaction_listener {
    public:
        explicit ConnectListener(MqttPublisher& owner) : owner_(owner) { }
        void on_success(const mqtt::token&) override { owner_.onConnected(); }
        void on_failure(const mqtt::token& token) override { owner_.onConnectFailed(token.get_return_code()); }

    private:
        MqttPublisher& owner_;
    };
    class DeliveryListener : public mqtt::iaction_listener {
    public:
        explicit DeliveryListener(MqttPublisher& owner) : owner_(owner) { }
        void on_success(const mqtt::token&) override { ++owner_.acknowledged_; }
        void on_failure(const mqtt::token&) override { ++owner_.failed_; }

    private:
        MqttPublisher& owner_;
    };

    MqttPublisher& owner_;
    ConnectListener connect_;
    DeliveryListener delivery_;
};

MqttPublisher::MqttPublisher(Settings settings) : settings_(std::move(settings))
{
    maxMessages_ = std::clamp<long long>(settings_.bufferBytes / messageBytesBound, 1, INT_MAX);
}

MqttPublisher::~MqttPublisher()
{
    announcer_.request_stop();
    announcer_.wait();
    if (!client_)
        return;
    try {
        if (client_->is_connected()) {
            disconnectToken_ = client_->disconnect();
            disconnectToken_->wait_for(std::chrono::seconds(2));
        }
        client_->disable_callbacks();
    } catch (const mqtt::exception&) {
        // Ending anyway; Paho refuses to drop the callbacks while a connection attempt runs, and
        // destroying the client ends that attempt.
    }
}

bool MqttPublisher::start(QString* error)
{
    callbacks_ = std::make_unique<Callbacks>(*this);
    try {
        // Paho counts its own pending connection attempt among the buffered messages: one more.
        mqtt::create_options options(MQTTVERSION_3_1_1, int(std::min<long long>(maxMessages_ + 1, INT_MAX)));
        // Buffered from the start: a broker that is away when the gateway starts loses nothing either.
        options.set_send_while_disconnected(true, true);
        options.set_delete_oldest_messages(true);
        if (settings_.bufferDir.isEmpty())
            client_ = std::make_unique<mqtt::async_client>(settings_.serverUri, settings_.clientId, options,
                                                           static_cast<mqtt::iclient_persistence*>(nullptr));
        else
            client_ = std::make_unique<mqtt::async_client>(settings_.serverUri, settings_.clientId, options,
                                                           settings_.bufferDir.toStdString());
        client_->set_callback(*callbacks_);
        announcer_.start([this] { announce(); });
    } catch (const mqtt::exception& failure) {
        if (error)
            *error = "cannot create the MQTT client for " + QString::fromStdString(settings_.serverUri) + ": "
                     + QString::fromStdString(failure.what());
        client_.reset();
        return false;
    }
    connectNow();
    return true;
}

void MqttPublisher::connectNow()
{
    mqtt::connect_options options;
    // The broker keeps the session, and Paho resends what was in flight when the link broke.
    options.set_clean_session(false);
    options.set_keep_alive_interval(std::chrono::seconds(20));
    options.set_connect_timeout(std::chrono::seconds(5));
    // Paho retries on its own, also when the first attempt fails: only then does it send what was
    // buffered before the first connection.
    const auto interval = std::chrono::duration_cast<std::chrono::seconds>(settings_.reconnectInterval);
    options.set_automatic_reconnect(std::max(interval, std::chrono::seconds(1)), std::max(interval, std::chrono::seconds(1)));
    options.set_will(mqtt::will_options(settings_.gatewayTopic, std::string("{\"state\": \"offline\"}"), 1, true));
    if (!settings_.username.empty()) {
        options.set_user_name(settings_.username);
        options.set_password(settings_.password);
    }
    if (!settings_.tlsCa.isEmpty()) {
        mqtt::ssl_options tls;
        tls.set_trust_store(settings_.tlsCa.toStdString());
        tls.set_enable_server_cert_auth(true);
        tls.set_verify(true);  // the certificate must name the host connected to
        options.set_ssl(tls);
    }
    try {
        client_->connect(options, nullptr, callbacks_->connect_);
    } catch (const mqtt::exception& failure) {
        cli::report("cannot connect to the broker " + settings_.serverUri + ": " + failure.what());
    }
}

void MqttPublisher::onConnected()
{
    // Paho reports a connection both to the connect's listener and to the callback.
    if (connected_.exchange(true))
        return;
    failureReported_ = false;
    {
        std::lock_guard<std::mutex> guard(offline_lock);
        offline_ = 0;
    }
    cli::report("connected to the broker " + settings_.serverUri);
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
    while (announce_wake.wait(guard, stop, [this] { return announcePending_; })) {
        announcePending_ = false;
        guard.unlock();
        publish(settings_.gatewayTopic, onlinePayload(), 1, true);
        guard.lock();
    }
}

void MqttPublisher::onConnectionLost()
{
    connected_ = false;
    failureReported_ = false;
    cli::report("lost the broker " + settings_.serverUri + ", buffering");
}

void MqttPublisher::onConnectFailed(int code)
{
    // Once per outage: the attempts go on every reconnect interval.
    if (failureReported_.exchange(true))
        return;
    cli::report("cannot connect to the broker " + settings_.serverUri + " ("
                + (code == 4 || code == 5 ? "login refused" : "code " + std::to_string(code)) + "), buffering");
}

std::string MqttPublisher::onlinePayload() const
{
    std::string payload = "{\"state\": \"online\", \"sensors\": " + std::to_string(settings_.sensors)
                          + ", \"version\": " + SnapshotJson::quoted(Version::number());
    if (dropped_ > 0)
        payload += ", \"dropped\": " + std::to_string(dropped_.load());
    return payload + "}";
}

void MqttPublisher::publish(const std::string& topic, const std::string& payload, int qos, bool retained)
{
    if (!client_)
        return;
    if (!connected_) {
        // Paho drops the oldest buffered message for a new one once the buffer is full.
        std::lock_guard<std::mutex> guard(offline_lock);
        if (offline_ >= maxMessages_)
            ++dropped_;
        else
            ++offline_;
    }
    ++published_;
    try {
        client_->publish(mqtt::make_message(topic, payload, qos, retained), nullptr, callbacks_->delivery_);
    } catch (const mqtt::exception& failure) {
        ++failed_;
        cli::report("cannot publish to " + topic + ": " + failure.what());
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
    try {
        if (client_->is_connected()) {
            disconnectToken_ = client_->disconnect();
            disconnectToken_->wait_for(std::chrono::seconds(2));
        }
    } catch (const mqtt::exception&) {
        // Not connected after all; the broker then publishes the last will.
    }
    connected_ = false;
    return delivered;
}
