#pragma once

#include <string>

// Failures read "<errno name>: <description>" ("ENOENT: No such file or
// directory"), so callers can tell a missing file from other failures.
namespace korvane::services::fs {

std::string errno_text(int error);

// A failure that callers tell apart by its errno value, never by its text;
// `text` is what the page is shown.
struct Error {
    int code = 0;
    std::string text;

    static Error from_errno(int code) { return { code, errno_text(code) }; }
};

}
