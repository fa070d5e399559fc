#pragma once

#include <string>

namespace eng {

// A place that holds read-only assets the file system cannot see (the APK's
// asset folder on Android). FileUtils asks it for relative names that are not
// found on disk; absolute names (the writable directory, photos) never reach it.
// Implementations are called from any thread.
class AssetReader {
public:
    virtual ~AssetReader();

    // True when `name` is a readable file.
    virtual bool exists(const std::string& name) const = 0;
    // Size in bytes, -1 when not readable.
    virtual long long size(const std::string& name) const = 0;
    // The whole file; false (out empty) when missing, unreadable or larger than maxSize.
    virtual bool read(const std::string& name, std::string& out, std::size_t maxSize) const = 0;
};

}  // namespace eng
