#include "support/memory/free_memory.h"

#include <malloc.h>

namespace korvane::memory {

void hand_back_free_memory()
{
    malloc_trim(0);
}

}
