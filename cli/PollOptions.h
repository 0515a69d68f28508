#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Command line of "nimbo-cli poll". Passwords are never taken here.
struct PollOptions {
    QString tcpHost;
    QString tcpPort = "502";
    QString rtuDevice;
    int unit = 18;
    long long count = -1;  // -1: until interrupted
    bool validation = false;

    bool useTcp() const { return !tcpHost.isEmpty(); }

    // No value, and a reason, for arguments that do not form a poll command.
    static std::optional<PollOptions> parse(const QStringList& arguments, QString* error);
    static const char* usage();
};
