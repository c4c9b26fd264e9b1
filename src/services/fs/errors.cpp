/*
 * Builds the "<errno name>: <description>" text from glibc's strerrorname_np and strerrordesc_np,
 * falling back to the number.
 */
#include "services/fs/errors.h"

#include <cstring>

namespace korvane::services::fs {

std::string errno_text(int error)
{
    char const* name = strerrorname_np(error);
    char const* description = strerrordesc_np(error);
    if (!name || !description)
        return "Unknown error " + std::to_string(error);
    return std::string(name) + ": " + description;
}

}
