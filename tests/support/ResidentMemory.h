// The memory the process has resident, as the system counts it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace testsupport {

// Bytes of the process resident in memory; 0 where the system does not say.
inline std::size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace testsupport
