/*
 * Entry point: hands the process to korvane::run, which never returns.
 */
#include "lib/run.h"

int main()
{
    korvane::run();
}
