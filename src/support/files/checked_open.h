#pragma once

#include "support/result.h"

#include <functional>
#include <string>

namespace korvane {

// Why a file that a caller named was not opened for reading.
struct OpenRefusal {
    enum class Reason {
        // Not an absolute path, or outside the places the caller may read.
        Forbidden,
        // Its metadata cannot be read: missing, no access, an invalid path.
        NotFound,
        // It is there but cannot be read: a folder, a pipe or device, no read permission.
        Unreadable,
    };
    Reason reason;
    // The errno value behind NotFound and Unreadable.
    int error = 0;
};

// Opens a regular file for reading after checking the path; the descriptor
// belongs to the caller.
using CheckedOpener = std::function<Result<int, OpenRefusal>(std::string const& path)>;

}
