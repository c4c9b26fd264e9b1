/*
 * Reports the process id, the seconds since stats were first asked for, the process's CPU use and
 * its resident memory, and turns them into JSON. CPU use comes from one shared monitor that keeps
 * the previous CPU-time and monotonic-clock sample under a mutex. Each stats call refreshes it,
 * sleeps for the sampling window and refreshes again, so the second refresh measures the gap since
 * the latest refresh, which may be another thread's. Missing or non-finite numbers become JSON
 * null.
 */
#include "system_stats/system_stats.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace korvane::system_stats {

namespace {

// 80 ms between the two samples a stats call takes.
constexpr std::chrono::nanoseconds sampling_window { 80'000'000 };

std::optional<std::int64_t> clock_nanoseconds(clockid_t clock)
{
    timespec now {};
    if (clock_gettime(clock, &now) != 0)
        return {};
    // For example, 2 s and 500 ns give 2000000500.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The resident set: what the process has in memory right now.
std::optional<double> resident_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0)
            continue;
        try {
            // A line such as "VmRSS:   2048 kB" gives 2048: stod skips the leading spaces and
            // stops at " kB", and kB times 1024 gives 2097152 bytes.
            return std::stod(line.substr(6)) * 1024.0;
        } catch (...) {
            return {};
        }
    }
    // Also reached when the file cannot be opened, since getline then fails at once.
    return {};
}

// The process's CPU time against elapsed time between two refreshes, in the
// way a system monitor keeps one record per process. Only our own process
// is ever recorded.
class ProcessMonitor {
public:
    struct Reading {
        std::optional<float> cpu_percent;
        std::optional<double> memory_bytes;
    };

    static ProcessMonitor& the()
    {
        static ProcessMonitor monitor;
        return monitor;
    }

    void refresh()
    {
        std::lock_guard lock(m_mutex);
        refresh_locked();
    }

    Reading refresh_and_read()
    {
        std::lock_guard lock(m_mutex);
        refresh_locked();
        return { m_cpu_percent, resident_bytes() };
    }

private:
    void refresh_locked()
    {
        auto cpu = clock_nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        auto wall = clock_nanoseconds(CLOCK_MONOTONIC);
        if (!cpu || !wall) {
            m_cpu_percent.reset();
            // The next successful refresh then starts over and reports 0.
            m_has_previous = false;
            return;
        }
        if (m_has_previous) {
            auto elapsed = *wall - m_previous_wall;
            // 100 is one logical processor kept busy for the whole interval.
            m_cpu_percent = elapsed > 0 ? static_cast<float>(*cpu - m_previous_cpu) / static_cast<float>(elapsed) * 100.0f : 0.0f;
        } else {
            // The first sample has nothing to compare with.
            m_cpu_percent = 0.0f;
        }
        // Taken after the percentage, so each refresh compares against the sample before it.
        m_previous_cpu = *cpu;
        m_previous_wall = *wall;
        m_has_previous = true;
    }

    std::mutex m_mutex;
    bool m_has_previous = false;
    std::int64_t m_previous_cpu = 0;
    std::int64_t m_previous_wall = 0;
    std::optional<float> m_cpu_percent;
};

std::chrono::steady_clock::time_point uptime_start()
{
    // Set on the first call, so uptime counts from the first stats call and that call reports 0.
    static auto const start = std::chrono::steady_clock::now();
    return start;
}

std::optional<double> finite_or_null(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}

SystemStats get_system_stats()
{
    SystemStats stats;
    stats.pid = static_cast<std::uint32_t>(getpid());
    auto start = uptime_start();
    // The duration is cut to whole seconds, so 1.9 s reports 1.
    stats.uptime_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());

    try {
        auto& monitor = ProcessMonitor::the();
        monitor.refresh();
        // No lock is held while waiting, so concurrent calls never wait
        // for each other's window.
        std::this_thread::sleep_for(sampling_window);
        // With 40 ms of CPU time over the 80 ms gap this gives 50; several busy threads can take
        // it past 100.
        auto reading = monitor.refresh_and_read();
        if (reading.cpu_percent)
            stats.cpu_percent = static_cast<double>(*reading.cpu_percent);
        if (reading.memory_bytes)
            stats.memory_mb = *reading.memory_bytes / 1048576.0;
    } catch (...) {
        // Any exception drops both readings, even one that was already set.
        stats.cpu_percent.reset();
        stats.memory_mb.reset();
    }
    return stats;
}

json::OrderedJson to_json(SystemStats const& stats)
{
    // Missing, infinite and NaN values all become null.
    auto number_or_null = [](std::optional<double> value) -> json::OrderedJson {
        if (auto finite = finite_or_null(value))
            return *finite;
        return nullptr;
    };
    return json::OrderedJson {
        { "cpuPercent", number_or_null(stats.cpu_percent) },
        { "memoryMb", number_or_null(stats.memory_mb) },
        { "uptimeSecs", stats.uptime_secs },
        { "pid", stats.pid },
    };
}

}
