#pragma once
#include <QString>
#include <string>

// Why a connection to the broker failed, found out by trying its steps one by one (the name, the
// TCP connection, the TLS handshake and its checks) as Paho only reports that the attempt failed.
// Blocks for up to a few seconds: never call it from Paho's threads.
class BrokerDiagnosis {
public:
    // A short reason for a failed attempt at `serverUri` ("tcp://HOST:PORT" or "ssl://HOST:PORT"),
    // trusting the CA certificates in `caFile` for TLS; empty when every step succeeds, so that the
    // failure lies beyond them.
    static std::string transportFailure(const std::string& serverUri, const QString& caFile);
    // The reason of a broker that answered the connection with a refusal, from its MQTT 5 reason code.
    static std::string refusal(int reasonCode);
    // How many PEM certificates `file` holds.
    static int pemCertificates(const QString& file);
};
