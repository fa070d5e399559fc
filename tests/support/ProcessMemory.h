#pragma once

#include <cstddef>

namespace eng {
namespace testing {

// Resident memory of this process in bytes (/proc/self/statm), 0 if unreadable.
std::size_t residentBytes();
// The process's resident high-water mark (VmHWM), 0 if unreadable.
std::size_t peakResidentBytes();

}  // namespace testing
}  // namespace eng
