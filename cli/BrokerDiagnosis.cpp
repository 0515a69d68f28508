/*
 * Finds out at which step a broker connection fails by repeating the steps on a socket of its own.
 * transportFailure() splits the URI, tries each resolved address over TCP and then attempts a TLS
 * handshake; the first step that fails supplies the text. The helpers return an empty string for
 * success, so each step runs only after the one before it returned empty. refusal() and
 * pemCertificates() stand apart: one turns a reason code into text, the other counts certificates
 * in a file.
 */
#include "BrokerDiagnosis.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The header declares its C functions without C linkage.
extern "C" {
#include <MQTTReasonCodes.h>
}

namespace {

// Limits each connection attempt, so two silent addresses can take 6 s; the name lookup is not
// covered. Keep it at whole seconds: connectTcp() divides by 1000 for the socket timeouts, and a
// result of 0 would mean no timeout at all.
constexpr int stepTimeoutMs = 3000;

struct Address {
    std::string host;
    std::string port;
    bool tls = false;
};

Address parse(const std::string& uri)
{
    Address address;
    std::string rest = uri;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos) {
        address.tls = rest.compare(0, scheme, "ssl") == 0;
        rest.erase(0, scheme + 3);
    }
    // The last colon separates the port, as an IPv6 host has colons of its own. Without any colon
    // the whole rest is the host and the port stays empty.
    const size_t colon = rest.rfind(':');
    address.host = rest.substr(0, colon);
    address.port = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    return address;
}

// Owns the descriptor, with -1 for none. Pass it by reference: a copy would close the same
// descriptor twice.
struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Connects to the first address that accepts; empty, or why none did.
std::string connectTcp(const Address& address, Socket& socket)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); code != 0)
        return "host name " + address.host + " not found (" + ::gai_strerror(code) + ")";
    // Frees the address list on every return below; the candidates point into it.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    std::string reason = "broker not reachable";
    for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            error = errno;
            // A non-blocking connect goes on in the background. The socket turns writable when it
            // ends, well or badly, and SO_ERROR then tells which; 0 means connected.
            if (error == EINPROGRESS) {
                pollfd waiting{fd, POLLOUT, 0};
                const int ready = ::poll(&waiting, 1, stepTimeoutMs);
                socklen_t length = sizeof error;
                if (ready <= 0)
                    error = ETIMEDOUT;
                else
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error == 0) {
            // Blocking from here on, bounded by these timeouts.
            timeval timeout{stepTimeoutMs / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // From here the caller's Socket closes the descriptor. Failed candidates are closed in
            // the loop, and the last one's error is the one reported.
            socket.fd = fd;
            return {};
        }
        ::close(fd);
        reason = std::string("broker not reachable (") + std::strerror(error) + ")";
    }
    return reason;
}

// The TLS handshake on the connected socket: empty when it succeeded and the certificate passed
// the checks asked for, or what failed.
std::string handshake(const Address& address, const QString& caFile, int fd)
{
    std::unique_ptr<SSL_CTX, decltype(&::SSL_CTX_free)> context(::SSL_CTX_new(TLS_client_method()), &::SSL_CTX_free);
    if (!context)
        return "cannot set up TLS";
    // Without a CA file the certificate is not checked, so success then only shows that the port
    // speaks TLS. transportFailure() uses this to probe plain ports.
    const bool verify = !caFile.isEmpty();
    if (verify) {
        ::SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        ::SSL_CTX_load_verify_locations(context.get(), QFile::encodeName(caFile).constData(), nullptr);
    }
    std::unique_ptr<SSL, decltype(&::SSL_free)> ssl(::SSL_new(context.get()), &::SSL_free);
    if (!ssl)
        return "cannot set up TLS";
    X509_VERIFY_PARAM* parameters = ::SSL_get0_param(ssl.get());
    // This call accepts only a literal IP address. Anything else is a name, which is also sent to
    // the broker as SNI so that it can choose its certificate.
    if (::X509_VERIFY_PARAM_set1_ip_asc(parameters, address.host.c_str()) != 1) {
        ::SSL_set_tlsext_host_name(ssl.get(), address.host.c_str());
        ::X509_VERIFY_PARAM_set1_host(parameters, address.host.c_str(), 0);
    }
    ::SSL_set_fd(ssl.get(), fd);
    ::ERR_clear_error();
    if (::SSL_connect(ssl.get()) == 1) {
        ::SSL_shutdown(ssl.get());
        return {};
    }
    // Still X509_V_OK when the handshake failed for a reason other than the certificate, such as a
    // peer that does not speak TLS; that case falls through to the last return.
    const long result = ::SSL_get_verify_result(ssl.get());
    ::ERR_clear_error();
    if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
        return "the broker's TLS certificate does not name the host " + address.host;
    if (result != X509_V_OK)
        return std::string("the broker's TLS certificate is not trusted (") + ::X509_verify_cert_error_string(result)
               + "): no CA in " + caFile.toStdString() + " signed it";
    return "no TLS handshake";
}

}  // namespace

std::string BrokerDiagnosis::transportFailure(const std::string& serverUri, const QString& caFile)
{
    const Address address = parse(serverUri);
    Socket socket;
    if (std::string reason = connectTcp(address, socket); !reason.empty())
        return reason;
    if (address.tls) {
        std::string reason = handshake(address, caFile, socket.fd);
        // Compares with the exact text handshake() returns, so change both together.
        if (reason == "no TLS handshake")
            return "no TLS at port " + address.port
                   + " (a plain MQTT listener?): leave out --tls-ca or give the broker's TLS port";
        return reason;
    }
    // A plain connection the broker closed without answering: a TLS listener does that.
    if (handshake(address, {}, socket.fd).empty())
        return "port " + address.port + " expects TLS: connect with --tls-ca";
    return "the broker closed the connection without answering";
}

std::string BrokerDiagnosis::refusal(int reasonCode)
{
    // The codes named here get a plain text; others fall back to Paho's own name for the code.
    switch (reasonCode) {
    case MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD: return "login refused: bad user name or password";
    case MQTTREASONCODE_NOT_AUTHORIZED: return "login refused: not authorized";
    case MQTTREASONCODE_CLIENT_IDENTIFIER_NOT_VALID: return "the broker refused the client id";
    case MQTTREASONCODE_BANNED: return "the broker banned this client";
    case MQTTREASONCODE_SERVER_UNAVAILABLE:
    case MQTTREASONCODE_SERVER_BUSY: return "the broker is unavailable or busy";
    default:
        return std::string("refused by the broker: ")
               + MQTTReasonCode_toString(static_cast<enum MQTTReasonCodes>(reasonCode));
    }
}

int BrokerDiagnosis::pemCertificates(const QString& file)
{
    // A file that cannot be opened yields no bytes and so a count of 0.
    const QByteArray content = [&file] {
        QFile input(file);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }();
    // The BIO reads straight from `content` without copying it, so `content` must outlive it.
    std::unique_ptr<BIO, decltype(&::BIO_free)> bio(::BIO_new_mem_buf(content.constData(), int(content.size())),
                                                    &::BIO_free);
    int count = 0;
    // Ends at the first read that yields no certificate, which includes the normal end of the
    // data. That end also leaves an entry in OpenSSL's error queue, hence the clearing afterwards.
    while (X509* certificate = ::PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        ::X509_free(certificate);
        ++count;
    }
    ::ERR_clear_error();
    return count;
}
