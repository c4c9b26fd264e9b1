#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

namespace korvane {

void run()
{
    // The desktop host arrives with its own change; until then there is nothing to run.
    std::fputs("korvane: the desktop host is not built yet\n", stderr);
    std::exit(101);
}

}
