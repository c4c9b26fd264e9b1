#include "app/run.h"

#include "config/app_context.h"
#include "host/builtin_services.h"
#include "host/desktop/desktop_dialogs.h"
#include "host/desktop/gtk_window_system.h"
#include "host/desktop/run_desktop.h"
#include "host/serve/dialog_answers.h"
#include "host/serve/headless_window_system.h"
#include "host/serve/serve_host.h"
#include "host/serve/stop_signals.h"
#include "host/startup.h"
#include "http/multipart.h"
#include "services/credentials/credentials_service.h"
#include "services/dialog/dialog_service.h"
#include "services/fs/fs_service.h"
#include "services/opener/opener_service.h"
#include "services/sql/migrations.h"
#include "services/sql/sql_service.h"

#include <charconv>
#include <cstdio>
#include <unistd.h>

namespace korvane {

std::optional<RunOptions> read_run_options(std::vector<std::string> const& arguments, std::string& error)
{
    RunOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--serve") {
            options.serve = true;
        } else if (arguments[i] == "--port") {
            if (i + 1 >= arguments.size()) {
                error = "--port needs a number";
                return {};
            }
            auto const& text = arguments[++i];
            unsigned value = 0;
            auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value > 65535) {
                error = "--port needs a number from 0 to 65535, not " + text;
                return {};
            }
            options.port = static_cast<std::uint16_t>(value);
        }
    }
    return options;
}

void run(RunOptions options)
{
    // Before any of our threads exists, so the stop signals interrupt none of them.
    if (options.serve)
        host::serve::block_stop_signals();
    // The test transport's dialogs answer from what its tests queue.
    auto dialog_answers = options.serve ? std::make_shared<host::serve::DialogAnswers>() : nullptr;

    auto migrations = database_migrations();

    // The host services, in this order.
    services::opener::register_opener_service(options.serve ? services::opener::Launch::Record : services::opener::Launch::System);
    // The compiled-in configuration sets requireLiteralLeadingDot to false.
    services::fs::register_fs_service({ .require_literal_leading_dot = false });
    http::set_file_part_opener(services::fs::open_file_in_scope);
    if (dialog_answers)
        services::dialog::register_dialog_service(dialog_answers);
    else
        services::dialog::register_dialog_service(std::make_shared<host::desktop::DesktopDialogs>());
    services::register_sql_service(std::move(migrations), database_url);
    services::credentials::register_credentials_service();
    // The command dispatcher needs no installing: the router hands it every
    // call without the "plugin:" prefix.

    host::StartupSteps steps;
    steps.asset_description = options.assets ? options.assets : config::embedded_asset_description;
    steps.run_host = [options, dialog_answers](config::AppContext& context) -> Result<int> {
        // The window and webview commands act on recorded windows under
        // --serve, on GTK windows otherwise.
        if (options.serve) {
            auto windows = host::serve::make_headless_windows(context);
            host::register_builtin_services(context, windows);
            return host::serve::run_serve(context, options.port, *dialog_answers, *windows);
        }
        auto windows = std::make_shared<host::desktop::GtkWindowSystem>();
        host::register_builtin_services(context, windows);
        // run_desktop reports its own failure and answers 101.
        return host::desktop::run_desktop(context, std::move(windows));
    };
    auto exit_code = host::start_up(std::move(steps));
    // Worker and connection threads may still run; ending here skips the
    // static destructors they could race with.
    std::fflush(nullptr);
    _exit(exit_code);
}

}
