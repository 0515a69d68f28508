#pragma once
// A subscriber for the tests: a real MQTT client (Eclipse Paho) that records every message it
// receives. Its session survives a broker restart (clean session off, QoS 1), so it misses nothing
// the broker queued for it meanwhile.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <mqtt/async_client.h>
#include <mutex>

struct ReceivedMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;

    QJsonObject json() const { return QJsonDocument::fromJson(payload).object(); }
};

class MqttSubscriber : public mqtt::callback {
public:
    // `uri`: "tcp://127.0.0.1:PORT". The client id keeps the session apart from other subscribers.
    MqttSubscriber(const std::string& uri, const std::string& clientId = "nimbo-test-subscriber")
        : client_(uri, clientId)
    {
        client_.set_callback(*this);
    }
    ~MqttSubscriber() override
    {
        try {
            client_.disable_callbacks();
            if (client_.is_connected())
                client_.disconnect()->wait_for(std::chrono::seconds(2));
        } catch (const mqtt::exception&) {
        }
    }

    // Connects and subscribes to `filter` at QoS 1; false when the broker refused or was away.
    bool subscribe(const std::string& filter, const std::string& username = {}, const std::string& password = {})
    {
        filter_ = filter;
        mqtt::connect_options options;
        options.set_clean_session(false);
        options.set_automatic_reconnect(std::chrono::milliseconds(200), std::chrono::seconds(1));
        if (!username.empty()) {
            options.set_user_name(username);
            options.set_password(password);
        }
        try {
            client_.connect(options)->wait_for(std::chrono::seconds(10));
            return client_.is_connected() && client_.subscribe(filter, 1)->wait_for(std::chrono::seconds(10));
        } catch (const mqtt::exception&) {
            return false;
        }
    }

    QList<ReceivedMessage> messages() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return messages_;
    }
    QList<ReceivedMessage> messagesOn(const QString& topic) const
    {
        QList<ReceivedMessage> matching;
        for (const ReceivedMessage& message : messages()) {
            if (message.topic == topic)
                matching.append(message);
        }
        return matching;
    }
    // The latest message on `topic` (empty when none came).
    ReceivedMessage last(const QString& topic) const
    {
        const QList<ReceivedMessage> matching = messagesOn(topic);
        return matching.isEmpty() ? ReceivedMessage{} : matching.last();
    }

private:
    void message_arrived(mqtt::const_message_ptr message) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.append({QString::fromStdString(message->get_topic()),
                          QByteArray::fromStdString(message->get_payload_str()), message->is_retained()});
    }

    mqtt::async_client client_;
    std::string filter_;
    mutable std::mutex lock_;  // messages_
    QList<ReceivedMessage> messages_;
};
