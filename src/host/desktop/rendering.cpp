#include "host/desktop/rendering.h"

#include <cstdlib>
#include <filesystem>

namespace korvane::host::desktop {

bool prefers_software_rendering()
{
    static bool const software = [] {
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
            if (entry.path().filename().string().starts_with("renderD"))
                return false;
        }
        return true;
    }();
    return software;
}

void choose_gtk_renderer()
{
    if (prefers_software_rendering())
        setenv("GSK_RENDERER", "cairo", 0);
}

}
