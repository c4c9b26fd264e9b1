#include "app/run.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string error;
    auto options = korvane::read_run_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "korvane: %s\n", error.c_str());
        return 2;
    }
    korvane::run(*options);
}
