/*
 * Reads the process's memory figures from Linux's /proc files.
 */
#include "support/ProcessMemory.h"

#include <unistd.h>

#include <cstdio>

namespace eng {
namespace testing {

std::size_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // statm counts pages, so 2500 resident pages of 4096 bytes give 10240000.
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t peakResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long kib = 0;
    // Lines before VmHWM do not match and are skipped; without a match `kib` stays 0.
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lu kB", &kib) == 1) break;
    std::fclose(f);
    return static_cast<std::size_t>(kib) * 1024;
}

}  // namespace testing
}  // namespace eng
