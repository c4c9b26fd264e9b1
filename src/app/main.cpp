/*
 * Parses the command-line options and hands them to run; a bad option logs a message and exits
 * with 2.
 */
#include "app/run.h"
#include "support/log/log.h"

int main(int argc, char** argv)
{
    std::string error;
    auto options = korvane::read_run_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        korvane::log::plain("korvane: " + error);
        return 2;
    }
    korvane::run(*options);
}
