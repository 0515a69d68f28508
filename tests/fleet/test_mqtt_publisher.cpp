// The gateway's publisher against a real mosquitto: what it keeps while the broker is away, in
// memory up to its limit and in its buffer folder across a restart of the gateway.
#include "MqttBroker.h"
#include "MqttPublisher.h"
#include "MqttSubscriber.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int generous = 30000;

MqttPublisher::Settings settingsFor(int port, const QString& bufferDir, long long messages)
{
    MqttPublisher::Settings settings;
    settings.serverUri = "tcp://127.0.0.1:" + std::to_string(port);
    settings.clientId = "gw-buffer";
    settings.gatewayTopic = "nimbo/gateway/gw-buffer";
    settings.sensors = 1;
    settings.bufferDir = bufferDir;
    settings.bufferBytes = messages * MqttPublisher::messageBytesBound;
    return settings;
}

QStringList payloads(const QList<ReceivedMessage>& messages)
{
    QStringList texts;
    for (const ReceivedMessage& message : messages)
        texts.append(QString::fromUtf8(message.payload));
    return texts;
}

}  // namespace

class TestMqttPublisher : public QObject {
    Q_OBJECT
private slots:
    // Beyond its limit the buffer drops the oldest; the count reaches the gateway status.
    void fullBufferDropsTheOldest()
    {
        MqttBroker broker;
        QVERIFY(broker.start());
        MqttSubscriber subscriber("tcp://127.0.0.1:" + std::to_string(broker.port()));
        QVERIFY(subscriber.subscribe("nimbo/#"));
        MqttPublisher publisher(settingsFor(broker.port(), {}, 3));
        QVERIFY(publisher.start(nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(publisher.connected(), generous);

        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.connected(), generous);
        for (int i = 1; i <= 5; ++i)
            publisher.publish("nimbo/s/measurement", "m" + std::to_string(i), 1, false);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.dropped(), 2, generous);
        QVERIFY(broker.start());

        // Paho counts its reconnection attempt among the buffered messages while one is queued, so
        // it keeps three or four: the newest, in order.
        QTRY_VERIFY_WITH_TIMEOUT(payloads(subscriber.messagesOn("nimbo/s/measurement")).endsWith("m5"), generous);
        const QStringList kept = payloads(subscriber.messagesOn("nimbo/s/measurement"));
        QVERIFY2(kept == QStringList({"m3", "m4", "m5"}) || kept == QStringList({"m2", "m3", "m4", "m5"}),
                 qPrintable(kept.join(',')));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("nimbo/gateway/gw-buffer").json().value("dropped").toInt(), 2,
                                  generous);
        QCOMPARE(subscriber.last("nimbo/gateway/gw-buffer").json().value("state").toString(), QString("online"));
        // Dropped messages were never acknowledged: the run does not count as delivered.
        QVERIFY(!publisher.finish(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    }

    // Messages a gateway could not send stay in its buffer folder; the next run with the same
    // client id and folder sends them, in order, before its own.
    void bufferFolderOutlivesTheGateway()
    {
        QTemporaryDir buffer;
        MqttBroker broker;
        {
            MqttPublisher first(settingsFor(broker.port(), buffer.path(), 100));
            QVERIFY(first.start(nullptr));
            for (int i = 1; i <= 3; ++i)
                first.publish("nimbo/s/measurement", "m" + std::to_string(i), 1, false);
            QCOMPARE(first.unacknowledged(), 3);
        }
        QVERIFY(broker.start());
        MqttSubscriber subscriber("tcp://127.0.0.1:" + std::to_string(broker.port()));
        QVERIFY(subscriber.subscribe("nimbo/s/#"));
        MqttPublisher second(settingsFor(broker.port(), buffer.path(), 100));
        QVERIFY(second.start(nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(second.connected(), generous);
        second.publish("nimbo/s/measurement", "m4", 1, false);
        QVERIFY(second.finish(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.messagesOn("nimbo/s/measurement").size(), 4, generous);
        QCOMPARE(payloads(subscriber.messagesOn("nimbo/s/measurement")), QStringList({"m1", "m2", "m3", "m4"}));
    }
};

QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "test_mqtt_publisher.moc"
