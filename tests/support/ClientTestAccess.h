#pragma once
// The client's private state that a device would take minutes or a broken link to produce: a long
// run of stale polls, a settings read still owed, a link that is open without a peer.
#include "Client.h"

#include <chrono>
#include <mutex>

class ClientTestAccess {
public:
    // A run of `count` incomplete polls that began `lasted` ago.
    static void set_stale_counter(Client& client, int count,
                                  std::chrono::steady_clock::duration lasted = std::chrono::seconds(0))
    {
        client.stale_counter_ = count;
        client.stale_since_ = std::chrono::steady_clock::now() - lasted;
    }
    static void set_connected(Client& client, bool connected) { client.set_connected(connected); }
    static bool settings_refreshed(const Client& client) { return client.settings_refreshed_; }
    static void set_settings_refreshed(Client& client, bool refreshed) { client.settings_refreshed_ = refreshed; }
    // True when no transaction holds the bus: a failed command must not leave it taken.
    static bool bus_free(Client& client)
    {
        std::unique_lock<std::mutex> bus(client.lock, std::try_to_lock);
        return bus.owns_lock();
    }
    // How many threads wait in wait_until_connected now: shows the polling threads asleep.
    static int connection_waiters(const Client& client)
    {
        std::lock_guard<std::mutex> guard(client.connection_wait_lock);
        return client.connection_waiters_;
    }
};
