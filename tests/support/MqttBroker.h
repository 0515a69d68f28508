#pragma once
// A real mosquitto broker for a test: its own configuration file in a temporary folder, a free
// loopback port, never the system's service. Stopped and started again on the same port to make
// an outage; its persistence file keeps the subscribers' sessions across that.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port nobody listens on now.
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Whether something accepts connections on the loopback port.
inline bool loopbackPortOpen(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

class MqttBroker {
public:
    struct Tls {
        QString caFile;
        QString certificateFile;
        QString keyFile;
    };

    MqttBroker() { port_ = freeLoopbackPort(); }
    ~MqttBroker() { stop(); }

    int port() const { return port_; }
    // A second listener with TLS, started with the plain one.
    int tlsPort() const { return tlsPort_; }
    QString folder() const { return dir_.path(); }
    QString log() { return QString::fromUtf8(process_.readAllStandardError()); }

    void useTls(const Tls& tls)
    {
        tls_ = tls;
        tlsPort_ = freeLoopbackPort();
    }
    // Clients must log in; `passwordFile` is in mosquitto's format.
    void requireLogin(const QString& passwordFile) { passwordFile_ = passwordFile; }

    // Starts the broker and waits until its listeners accept connections.
    bool start()
    {
        QFile config(dir_.filePath("mosquitto.conf"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QStringList lines{"per_listener_settings false",
                          "persistence true",
                          "persistence_location " + dir_.path() + "/",
                          "max_queued_messages 0",
                          "queue_qos0_messages true",
                          "log_dest stderr",
                          "listener " + QString::number(port_) + " 127.0.0.1"};
        if (tlsPort_) {
            lines << "listener " + QString::number(tlsPort_) + " 127.0.0.1"
                  << "cafile " + tls_.caFile << "certfile " + tls_.certificateFile << "keyfile " + tls_.keyFile;
        }
        if (passwordFile_.isEmpty())
            lines << "allow_anonymous true";
        else
            lines << "allow_anonymous false"
                  << "password_file " + passwordFile_;
        // Run as root (containers), mosquitto would change to its own user, who cannot read here.
        if (::geteuid() == 0)
            lines << "user root";
        config.write((lines.join('\n') + '\n').toUtf8());
        config.close();
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start("mosquitto", {"-c", config.fileName()});
        if (!process_.waitForStarted(10000))
            return false;
        const auto listening = [this] { return loopbackPortOpen(port_) && (!tlsPort_ || loopbackPortOpen(tlsPort_)); };
        // Until it listens, or it has ended (a bad configuration, a port taken meanwhile).
        return QTest::qWaitFor([&] { return process_.state() != QProcess::Running || listening(); }, 30000)
               && process_.state() == QProcess::Running && listening();
    }

    // Ends the broker as its service would be stopped (it saves its persistence file).
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    int tlsPort_ = 0;
    Tls tls_;
    QString passwordFile_;
};
