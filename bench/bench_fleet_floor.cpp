// The floor of the gateway benchmark (bench/fleet_gateway.sh): the same reads as the gateway, one
// thread per sensor, three blocks of 100 input registers per sensor once a second on the same
// mid-second grid, with raw libmodbus and nothing decoded or published.
// Usage: bench_fleet_floor HOST FIRST_PORT SENSORS SECONDS
#include <modbus.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_fleet_floor HOST FIRST_PORT SENSORS SECONDS\n");
        return 2;
    }
    const std::string host = argv[1];
    const int firstPort = std::stoi(argv[2]);
    const int sensors = std::stoi(argv[3]);
    const int seconds = std::stoi(argv[4]);
    using Clock = std::chrono::steady_clock;
    // The next middle of a wall-clock second, as the gateway aligns.
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    double wait = 0.5 - (wall - std::floor(wall));
    if (wait <= 0)
        wait += 1;
    const Clock::time_point base = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    std::vector<std::thread> threads;
    std::vector<long long> failures(size_t(sensors), 0);
    for (int sensor = 0; sensor < sensors; ++sensor) {
        threads.emplace_back([&, sensor] {
            modbus_t* context = modbus_new_tcp(host.c_str(), firstPort + sensor);
            modbus_set_slave(context, 18);
            if (modbus_connect(context) != 0) {
                failures[size_t(sensor)] = seconds;
                modbus_free(context);
                return;
            }
            uint16_t registers[100];
            for (int poll = 0; poll < seconds; ++poll) {
                std::this_thread::sleep_until(base + std::chrono::seconds(poll));
                for (int block = 0; block < 3; ++block) {
                    if (modbus_read_input_registers(context, block * 100, 100, registers) != 100)
                        ++failures[size_t(sensor)];
                }
            }
            modbus_close(context);
            modbus_free(context);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    long long failed = 0;
    for (const long long count : failures)
        failed += count;
    std::fprintf(stderr, "floor: %d sensors, %d s, %lld failed reads\n", sensors, seconds, failed);
    return failed == 0 ? 0 : 1;
}
