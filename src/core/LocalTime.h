#pragma once
#include <ctime>

// The local calendar time of `time`, safe to call from several threads at once: localtime_r on
// POSIX, localtime_s in the Windows C runtimes, which lack localtime_r (and take its arguments
// the other way round).
inline std::tm localTime(std::time_t time)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}
