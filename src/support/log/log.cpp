#include "support/log/log.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace korvane::log {

namespace {

void write_to_standard_error(std::string const& line)
{
    size_t written = 0;
    while (written < line.size()) {
        auto count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // Without a standard error the line is simply lost.
        if (count <= 0)
            return;
        written += static_cast<size_t>(count);
    }
}

}

void line(std::string_view subsystem, std::string_view text)
{
    std::string line = "[korvane-";
    line += subsystem;
    line += "] ";
    line += text;
    line += '\n';
    write_to_standard_error(line);
}

void plain(std::string_view text)
{
    std::string line(text);
    line += '\n';
    write_to_standard_error(line);
}

}
