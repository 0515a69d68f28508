#pragma once
#include <QThread>
#include <atomic>

// Device identity watch: while running it reports whether the device behind the connection is
// still the one logged in to. The check itself arrives with the output page's identity rule.
class CheckID : public QThread {
    Q_OBJECT
public:
    explicit CheckID(QObject* parent = nullptr) : QThread(parent) {}
    std::atomic<bool> running{false};

signals:
    void my_signal(bool sameDevice);

protected:
    void run() override {}
};
