/*
 * Registers the host's built-in command groups in a fixed sequence: window (given the shared
 * window system), app (given the product name, version and identifier from the config), then event
 * and path.
 */
#include "host/builtin_services.h"

#include "services/app/app_service.h"
#include "services/event/event_service.h"
#include "services/path/path_service.h"

namespace korvane::host {

void register_builtin_services(config::AppContext const& context, std::shared_ptr<services::window::WindowSystem> windows)
{
    services::window::register_window_service(std::move(windows));
    services::app::register_app_service({ context.config.product_name, context.config.version, context.config.identifier });
    services::event::register_event_service();
    services::path::register_path_service();
}

}
