/*
 * Checks get_system_stats against the running process: its pid, zero uptime on a process's first
 * call, resident memory close to what /proc reports, a CPU figure near one full processor while
 * one thread spins, and calls from ten threads finishing together rather than one measuring window
 * after another. The last test checks the JSON form of a hand-built SystemStats, where missing and
 * non-finite figures become null.
 */
#include "system_stats/system_stats.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::system_stats::get_system_stats;
using korvane::system_stats::SystemStats;

namespace {

// VmRSS is in kB: "VmRSS:   20480 kB" parses as 20480, because stod skips the blanks and stops at
// " kB". Times 1024 over 1048576, that gives 20 MiB. Returns -1 if the line is absent.
double resident_mebibytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0 / 1048576.0;
    }
    return -1;
}

}

TEST(SystemStats, TheFirstCallOfAProcessReportsZeroUptime)
{
    // The threadsafe style runs the death test in a freshly started copy of the test binary, so
    // calls made earlier in this process do not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so that this really is its first call.
    EXPECT_EXIT(
        {
            auto stats = get_system_stats();
            std::exit(stats.uptime_secs == 0 && stats.pid == static_cast<std::uint32_t>(getpid()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SystemStats, ReportsTheProcessIdAndItsResidentMemory)
{
    auto stats = get_system_stats();
    EXPECT_EQ(stats.pid, static_cast<std::uint32_t>(getpid()));
    ASSERT_TRUE(stats.memory_mb.has_value());
    ASSERT_TRUE(stats.cpu_percent.has_value());
    EXPECT_GE(*stats.cpu_percent, 0.0);
    // A 4 MiB margin, as resident memory can move between the two reads.
    EXPECT_NEAR(*stats.memory_mb, resident_mebibytes(), 4.0);
    EXPECT_GT(*stats.memory_mb, 0.5);
}

TEST(SystemStats, ABusyThreadReadsAboutOneFullProcessor)
{
    std::atomic<bool> stop = false;
    std::thread busy([&] {
        volatile std::uint64_t counter = 0;
        while (!stop.load(std::memory_order_relaxed))
            counter = counter + 1;
    });
    // On a loaded two-core machine other test processes can take part of
    // the processor for a window or two, so several windows get a chance.
    double highest = 0;
    // Ends at the first window reading at least 50 percent, or after 25 windows; every reading
    // must stay under 100 per hardware thread plus 20, for example 420 on four threads.
    for (int i = 0; i < 25 && highest < 50.0; ++i) {
        auto stats = get_system_stats();
        ASSERT_TRUE(stats.cpu_percent.has_value());
        EXPECT_LE(*stats.cpu_percent, 100.0 * std::thread::hardware_concurrency() + 20.0);
        highest = std::max(highest, *stats.cpu_percent);
    }
    stop = true;
    busy.join();
    EXPECT_GE(highest, 50.0);
    EXPECT_LE(highest, 300.0);
}

TEST(SystemStats, ConcurrentCallsDoNotWaitForEachOthersWindow)
{
    // Ten windows of 80 ms one after another would take at least 800 ms.
    constexpr int calls = 10;
    std::vector<std::thread> threads;
    std::vector<SystemStats> results(calls);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        threads.emplace_back([&results, i] { results[i] = get_system_stats(); });
    for (auto& thread : threads)
        thread.join();
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(700));
    for (auto const& stats : results) {
        EXPECT_TRUE(stats.cpu_percent.has_value());
        EXPECT_TRUE(stats.memory_mb.has_value());
    }
}

TEST(SystemStats, AnswerHasItsKeysInOrderAndNullForMissingOrNonFiniteFigures)
{
    // The fields go in the order cpu_percent, memory_mb, uptime_secs, pid, as the expected key
    // order shows; infinity and NaN both come out as null.
    SystemStats stats { std::nullopt, 12.5, 3, 42 };
    EXPECT_EQ(json::to_compact_text(system_stats::to_json(stats)), R"({"cpuPercent":null,"memoryMb":12.5,"uptimeSecs":3,"pid":42})");
    SystemStats odd { std::numeric_limits<double>::infinity(), std::nan(""), 0, 1 };
    EXPECT_EQ(json::to_compact_text(system_stats::to_json(odd)), R"({"cpuPercent":null,"memoryMb":null,"uptimeSecs":0,"pid":1})");
}
