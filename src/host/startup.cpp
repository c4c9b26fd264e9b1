/*
 * Runs start-up: builds the application context on a thread with a large stack, then installs its
 * permissions and runs the host. The steps come from StartupSteps; an empty run_on_thread or
 * asset_description falls back to a default, an empty run_host to an error. Every failure is
 * logged and becomes exit code 101.
 */
#include "host/startup.h"

#include "config/permission_table.h"
#include "support/log/log.h"

#include <cstring>
#include <optional>
#include <pthread.h>

namespace korvane::host {

namespace {

void* thread_entry(void* argument)
{
    auto* body = static_cast<std::function<void()>*>(argument);
    pthread_setname_np(pthread_self(), "context-create");
    (*body)();
    return nullptr;
}

}

Status<> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> body)
{
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0)
        return Err { std::string(std::strerror(error)) };
    // A failed stack-size setting skips creation but still destroys the attributes before its
    // error is returned.
    int error = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    if (error == 0)
        error = pthread_create(&thread, &attributes, thread_entry, &body);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return Err { std::string(std::strerror(error)) };
    pthread_join(thread, nullptr);
    return Empty {};
}

int start_up(StartupSteps steps)
{
    if (!steps.run_on_thread)
        steps.run_on_thread = run_on_thread_with_stack;
    auto assets = steps.asset_description ? steps.asset_description() : config::AssetTableDescription {};

    // built stays empty if the body never ran, which the check below also treats as failure.
    std::optional<Result<config::AppContext>> built;
    auto started = steps.run_on_thread(context_thread_stack_size, [&] {
        built.emplace(steps.build_context(std::move(assets)));
        // The thread's own report, before the main thread's line.
        if (built->is_error())
            log::plain("context creation failed: " + built->error());
    });
    if (started.is_error()) {
        log::plain("unable to create thread with 8MiB stack: " + started.error());
        return 101;
    }
    if (!built || built->is_error()) {
        log::plain("generated application context failed during creation");
        return 101;
    }

    auto context = built->release_value();
    context.assets->set_up();
    config::set_active_permissions(&context.permissions);
    auto exit_code = steps.run_host ? steps.run_host(context) : Result<int>(Err { std::string("no host to run") });
    // Cleared once the host returns, since the table lives in this frame's context.
    config::set_active_permissions(nullptr);
    if (exit_code.is_error()) {
        log::plain("running the application failed: " + exit_code.error());
        return 101;
    }
    return exit_code.value();
}

}
