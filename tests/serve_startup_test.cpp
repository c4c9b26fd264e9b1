/*
 * Tests start_up, which builds the application context on a separate thread with a large stack and
 * then runs the host with that context. Each test replaces some of the StartupSteps functions. One
 * test measures the stack of the thread that builds the context and checks that the host's exit
 * code comes back unchanged. The other breaks one step at a time and checks for exit code 101 and
 * the exact text written to standard error.
 */
#include "host/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace korvane::host {
namespace {

// Start-up with every step real except the host, which just reports back.
StartupSteps steps_with_host(std::function<Result<int>(config::AppContext&)> run_host)
{
    StartupSteps steps;
    steps.run_host = std::move(run_host);
    return steps;
}

TEST(StartUp, builds_the_context_on_a_thread_with_an_8_mib_stack_and_returns_the_host_exit_code)
{
    size_t stack_size = 0;
    std::thread::id builder_thread;
    auto steps = steps_with_host([](config::AppContext& context) -> Result<int> {
        // The permission table is installed while the host runs.
        EXPECT_EQ(config::active_permissions(), &context.permissions);
        return 7;
    });
    // Wraps the real builder so that the stack size and thread of the call are recorded before
    // delegating to context_thread_body.
    steps.build_context = [&](config::AssetTableDescription assets) {
        pthread_attr_t attributes;
        // pthread_getattr_np reads the attributes of the running thread, so stack_size is the
        // builder thread's own stack.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        builder_thread = std::this_thread::get_id();
        return config::context_thread_body(std::move(assets));
    };
    EXPECT_EQ(start_up(std::move(steps)), 7);
    EXPECT_GE(stack_size, context_thread_stack_size);
    EXPECT_NE(builder_thread, std::this_thread::get_id());
    // Once start_up has returned, no permission table is installed any more.
    EXPECT_EQ(config::active_permissions(), nullptr);
}

TEST(StartUp, ends_with_101_and_a_report_for_each_failure)
{
    struct Case {
        char const* name;
        std::function<void(StartupSteps&)> break_step;
        char const* report;
    };
    Case const cases[] = {
        { "thread cannot start",
            [](StartupSteps& steps) { steps.run_on_thread = [](size_t, std::function<void()>) -> Status<> { return Err { std::string("Resource temporarily unavailable") }; }; },
            "unable to create thread with 8MiB stack: Resource temporarily unavailable\n" },
        { "context fails",
            [](StartupSteps& steps) { steps.build_context = [](config::AssetTableDescription) -> Result<config::AppContext> { return Err { std::string("version does not parse") }; }; },
            "context creation failed: version does not parse\ngenerated application context failed during creation\n" },
        { "host fails",
            [](StartupSteps& steps) { steps.run_host = [](config::AppContext&) -> Result<int> { return Err { std::string("no display") }; }; },
            "running the application failed: no display\n" },
    };
    for (auto const& row : cases) {
        bool host_ran = false;
        auto steps = steps_with_host([&](config::AppContext&) -> Result<int> { host_ran = true; return 0; });
        row.break_step(steps);
        ::testing::internal::CaptureStderr();
        int code = start_up(std::move(steps));
        auto report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 101) << row.name;
        EXPECT_EQ(report, row.report) << row.name;
        // In each row the failing step either comes before the counting host or replaces it, so
        // that host must not run.
        EXPECT_FALSE(host_ran) << row.name;
    }
}

}
}
