#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Data.h"
#include "engine/base/Value.h"

namespace eng {

// Files: the asset search paths and the writable directory.
// Set-up (search paths, writable path) happens on the main thread; lookups and
// reads are safe from any thread (the texture loader reads from its worker).
// Failures return empty/false; reads of a missing file log one line.
class AssetReader;

class FileUtils {
public:
    static FileUtils* getInstance();
    // Drops the instance (search paths, cache, writable path). Tests call it between cases.
    static void destroyInstance();

    // --- search paths: a relative name is tried against each, in order ---
    // Entries get a trailing "/"; an empty entry means the current directory.
    // With no search paths a relative name is taken relative to the current directory.
    void setSearchPaths(const std::vector<std::string>& paths);
    // An entry already present stays where it is, unless `front` moves it first.
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // Assets outside the file system (Android: the APK, read through SDL). A
    // relative name that no search path holds on disk is looked up there, under
    // the same search paths. None by default.
    void setAssetReader(std::shared_ptr<const AssetReader> reader);

    // Absolute names are returned as is when they exist. "" when not found.
    // Found lookups are cached until purgeCachedEntries() or a change of the
    // search paths (files removed or renamed through this class purge too).
    std::string fullPathForFilename(const std::string& filename) const;
    void purgeCachedEntries();

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    // A regular file, found through the search paths.
    bool isFileExist(const std::string& filename) const;
    // A directory; relative names are tried against the search paths.
    bool isDirectoryExist(const std::string& dirPath) const;
    // Size in bytes, -1 when not a readable regular file.
    long long getFileSize(const std::string& filename) const;

    // --- reading (files larger than kMaxReadSize are refused) ---
    static constexpr std::size_t kMaxReadSize = 512u * 1024u * 1024u;
    // False for a missing file, a directory or a read error (one log line); `out` is then empty.
    bool getContents(const std::string& filename, Data& out) const;
    bool getContents(const std::string& filename, std::string& out) const;
    Data getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // Property lists; a missing or malformed file gives an empty container and one log line.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;
    // Written atomically (see writeDataToFileAtomically).
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const;
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const;

    // --- writing (paths are used as given, not resolved) ---
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    // Temp file in the same directory, fsync, rename over the target, fsync the
    // directory: after a crash the file holds either the old or the new content.
    bool writeDataToFileAtomically(const void* bytes, std::size_t size, const std::string& fullPath) const;
    bool writeDataToFileAtomically(const Data& data, const std::string& fullPath) const;
    bool writeStringToFileAtomically(const std::string& text, const std::string& fullPath) const;

    // --- directories and files ---
    // Names in the directory (no "." or ".."), sorted; directories end with "/".
    // Empty when the directory cannot be read.
    std::vector<std::string> listFiles(const std::string& dirPath) const;
    // Creates missing parents too; true when the directory exists afterwards.
    bool createDirectory(const std::string& dirPath, mode_t mode = 0775) const;
    // Removes the directory and everything below it.
    bool removeDirectory(const std::string& dirPath) const;
    bool removeFile(const std::string& fullPath) const;
    bool renameFile(const std::string& fromPath, const std::string& toPath) const;

    // The per-user data directory ($XDG_DATA_HOME/tuppo/ or ~/.local/share/tuppo/),
    // always ending in "/", created on first use. setWritablePath overrides it
    // (--data-dir, tests).
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    // "dir/name.png" -> "dir/"; no slash -> "".
    static std::string getDirectoryOfPath(const std::string& path);
    // Lower-case extension with the dot (".png"), "" if none.
    static std::string getFileExtension(const std::string& path);

private:
    FileUtils() = default;
    std::string resolve(const std::string& filename) const;
    void forgetCachedPaths() const;
    std::shared_ptr<const AssetReader> assetReader() const;
    // A resolved name that only the asset reader holds.
    bool isAsset(const std::string& path) const;

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    std::shared_ptr<const AssetReader> _assetReader;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    mutable std::string _writablePath;
    mutable bool _writableReady = false;
};

}  // namespace eng
