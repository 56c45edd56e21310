#include "Platform/MallocPolicy.h"

#include <malloc.h>

namespace MallocPolicy {

void apply()
{
    // Setting either value turns glibc's moving thresholds off.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, largeBlockBytes);
}

} // namespace MallocPolicy
