#pragma once
// Stands in for the downloader thread in the panel's tests: polls the client once a second while
// it is connected, so the password result reaches the client during the login's wait.
#include "Client.h"
#include "ConnectionError.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TestPoller : public QThread {
public:
    explicit TestPoller(Client& client) : client(client) {}
    ~TestPoller() override { finish(); }

    void begin()
    {
        running = true;
        start();
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> guard(wakeMutex);
            running = false;
        }
        wake.notify_all();
        wait();
    }
    std::atomic<bool> paused{false};

protected:
    void run() override
    {
        std::unique_lock<std::mutex> guard(wakeMutex);
        while (running) {
            guard.unlock();
            if (client.connected && !paused) {
                try {
                    client.getData();
                } catch (const ConnectionError&) {
                    // The panel's tests look at the login, not at the loss of a link.
                }
            }
            guard.lock();
            wake.wait_for(guard, std::chrono::seconds(1), [this] { return !running; });
        }
    }

private:
    Client& client;
    std::atomic<bool> running{false};
    std::mutex wakeMutex;
    std::condition_variable wake;
};
