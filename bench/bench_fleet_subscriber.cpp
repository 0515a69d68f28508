// Subscriber of the gateway benchmark (bench/fleet_gateway.sh): receives every measurement for the
// given time and prints the delay from each measurement's grid point (the middle of its second)
// to its arrival here, as percentiles, with the counts of messages, sensors and repeated seconds.
// Usage: bench_fleet_subscriber BROKER_PORT SECONDS
#include <mqtt/async_client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// "2026-12-15T20:14:03Z" in seconds since the epoch; -1 when the text is not such a time.
long long utcSecond(const std::string& text)
{
    std::tm parts{};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec)
        != 6)
        return -1;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return timegm(&parts);
}

class Recorder : public mqtt::callback {
public:
    void message_arrived(mqtt::const_message_ptr message) override
    {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const std::string& payload = message->get_payload_str();
        const auto at = payload.rfind("\"time\": \"");
        const long long second = at == std::string::npos ? -1 : utcSecond(payload.substr(at + 9, 20));
        std::lock_guard<std::mutex> guard(lock);
        if (second < 0) {
            ++unreadable;
            return;
        }
        delays.push_back(now - (double(second) + 0.5));
        if (!seconds[message->get_topic()].insert(second).second)
            ++repeated;
    }

    std::mutex lock;  // everything below
    std::vector<double> delays;
    std::map<std::string, std::set<long long>> seconds;  // per topic
    long long repeated = 0;
    long long unreadable = 0;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_fleet_subscriber BROKER_PORT SECONDS\n");
        return 2;
    }
    mqtt::async_client client("tcp://127.0.0.1:" + std::string(argv[1]), "nimbo-bench-subscriber",
                              static_cast<mqtt::iclient_persistence*>(nullptr));
    Recorder recorder;
    client.set_callback(recorder);
    mqtt::connect_options options;
    options.set_clean_session(true);
    client.connect(options)->wait();
    client.subscribe("nimbo/+/measurement", 1)->wait();
    std::printf("subscribed\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argv[2])));
    client.disconnect()->wait();

    std::lock_guard<std::mutex> guard(recorder.lock);
    long long gaps = 0;
    for (const auto& [topic, seen] : recorder.seconds)
        gaps += (*seen.rbegin() - *seen.begin() + 1) - (long long)seen.size();
    std::printf("messages %zu, sensors %zu, repeated seconds %lld, missing seconds inside each run %lld\n",
                recorder.delays.size(), recorder.seconds.size(), recorder.repeated, gaps);
    std::printf("delay from the grid point to the subscriber: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                1000 * percentile(recorder.delays, 0.5), 1000 * percentile(recorder.delays, 0.99),
                1000 * percentile(recorder.delays, 1.0));
    return 0;
}
