/*
 * Finds, reads and writes files, on disk through POSIX calls and otherwise through an optional
 * asset reader. Reads go through resolve(), which turns a relative name into a path by the search
 * paths and caches what it finds; getContents() then chooses between the reader and readFile(),
 * and the string, Data and plist getters build on it. Writes take their path as given, without a
 * search. Changing the search paths or the reader, and writing, removing or renaming files,
 * empties the cache. One mutex guards the search paths, cache, reader and writable path.
 */
#include "engine/base/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/AssetReader.h"
#include "engine/base/Log.h"
#include "engine/base/Plist.h"

namespace eng {

namespace {

// Built on first use, so getInstance() can be called while other files' statics are still being
// initialised.
std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
FileUtils* s_instance = nullptr;

// stat follows symbolic links, so a link counts as whatever it points to. An empty path always
// fails.
bool statPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isRegular(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

// An empty path stays empty: turning it into "/" would make an empty search path point at the root
// instead of leaving names as they are.
std::string withSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

// write() may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where it stopped. On failure errno is left for the caller's message.
bool writeAll(int fd, const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Into a string or straight into a byte vector (a Data's buffer): no second copy.
template <class Bytes>
bool readFile(const std::string& path, Bytes& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("FileUtils: cannot open '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st;
    // Opening a directory for reading succeeds, so the type is checked here. fstat looks at the
    // open descriptor, so the answer is about the same file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log("FileUtils: '%s' is not a regular file", path.c_str());
        ::close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > FileUtils::kMaxReadSize) {
        log("FileUtils: '%s' is too large (%lld bytes)", path.c_str(), static_cast<long long>(st.st_size));
        ::close(fd);
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Read until EOF: the size from fstat is only a hint if the file changes meanwhile.
    while (true) {
        // A full buffer does not prove the end of the file; there must be room for one more read
        // that can return 0. A 10000-byte file fills its buffer, grows it to 20000, reads 0 and is
        // cut back to 10000 at the end.
        if (got == out.size()) {
            if (out.size() >= FileUtils::kMaxReadSize) {
                log("FileUtils: '%s' grew too large while reading", path.c_str());
                ::close(fd);
                out.clear();
                return false;
            }
            // The floor of 4096 gets a file with a reported size of 0 going, since doubling 0
            // would not; the cap holds the buffer to kMaxReadSize.
            out.resize(std::min(FileUtils::kMaxReadSize, std::max<std::size_t>(4096, out.size() * 2)));
        }
        ssize_t n = ::read(fd, &out[got], out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            log("FileUtils: error reading '%s': %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

// lstat does not follow links, so a symbolic link is itself unlinked and the tree it points to is
// left alone. A path that is already gone counts as success.
bool removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The recursive call stands before "&& ok" so that the remaining entries are still removed
        // after one has failed.
        ok = removeTree(withSlash(path) + entry->d_name) && ok;
    }
    ::closedir(dir);
    return ::rmdir(path.c_str()) == 0 && ok;
}

// Tries XDG_DATA_HOME, then HOME, then the password database, and takes only absolute paths. With
// HOME as /home/me and no XDG_DATA_HOME the result is /home/me/.local/share/tuppo/.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "tuppo/";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        struct passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home && home[0] == '/') return withSlash(home) + ".local/share/tuppo/";
    // The user id in the name gives each user a separate directory under the shared /tmp.
    return "/tmp/tuppo-" + std::to_string(::getuid()) + "/";
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (!s_instance) s_instance = new FileUtils();
    return s_instance;
}

// Pointers handed out earlier by getInstance() dangle after this. The next getInstance() makes a
// fresh object without the old search paths or reader.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths.clear();
    for (const std::string& p : paths) _searchPaths.push_back(withSlash(p));
    // Cached hits depend on the list and its order, so they go whenever it changes.
    _fullPathCache.clear();
}

// A directory is listed once. Adding one that is present leaves its place alone unless front is
// set: with a/ and b/ listed, adding b to the front gives b/, a/.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string p = withSlash(path);
    auto existing = std::find(_searchPaths.begin(), _searchPaths.end(), p);
    if (existing != _searchPaths.end()) {
        if (!front) return;
        _searchPaths.erase(existing);  // moved to the front below
    }
    if (front) {
        _searchPaths.insert(_searchPaths.begin(), p);
    } else {
        _searchPaths.push_back(p);
    }
    _fullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

void FileUtils::setAssetReader(std::shared_ptr<const AssetReader> reader) {
    std::lock_guard<std::mutex> lock(_mutex);
    _assetReader = std::move(reader);
    _fullPathCache.clear();
}

// Returns a shared copy, so the reader stays alive for a caller that uses it after the lock is
// released, even if setAssetReader() replaces it meanwhile.
std::shared_ptr<const AssetReader> FileUtils::assetReader() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _assetReader;
}

// A file on disk wins over an asset of the same name. This takes _mutex through assetReader(), so
// it must not be called with the mutex held.
bool FileUtils::isAsset(const std::string& path) const {
    struct stat st;
    if (path.empty() || isAbsolutePath(path) || statPath(path, st)) return false;
    std::shared_ptr<const AssetReader> reader = assetReader();
    return reader && reader->exists(path);
}

// Returns an empty string when nothing is found. The result may also be a directory or a relative
// asset name, so callers check what they got. The reader's exists() runs here under _mutex and
// therefore must not call back into methods that lock it.
std::string FileUtils::resolve(const std::string& filename) const {
    struct stat st;
    if (filename.empty()) return std::string();
    // Absolute names skip the search paths, the cache and the asset reader.
    if (isAbsolutePath(filename)) return statPath(filename, st) ? filename : std::string();
    std::lock_guard<std::mutex> lock(_mutex);
    auto cached = _fullPathCache.find(filename);
    // A hit is not checked against the disk again, which is why the methods that change files call
    // forgetCachedPaths().
    if (cached != _fullPathCache.end()) return cached->second;
    std::string found;
    // The disk first, then (where there is one) the asset reader under the same search paths.
    auto present = [this, &st](const std::string& candidate) {
        return statPath(candidate, st) || (_assetReader && _assetReader->exists(candidate));
    };
    // Without search paths the name is tried as it stands: on disk that means relative to the
    // working directory.
    if (_searchPaths.empty()) {
        if (present(filename)) found = filename;
    } else {
        // All directories are tried on disk before the reader is asked about any, so a disk file
        // in the last search path beats an asset in the first.
        for (const std::string& dir : _searchPaths) {
            std::string candidate = dir + filename;
            if (statPath(candidate, st)) {
                found = std::move(candidate);
                break;
            }
        }
        for (std::size_t i = 0; found.empty() && _assetReader && i < _searchPaths.size(); ++i) {
            std::string candidate = _searchPaths[i] + filename;
            // Search paths that are absolute are passed over here, because the reader only knows
            // relative names.
            if (!isAbsolutePath(candidate) && _assetReader->exists(candidate)) found = std::move(candidate);
        }
    }
    // Only hits are cached: a file that is missing now may be downloaded later.
    if (!found.empty()) _fullPathCache[filename] = found;
    return found;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    return resolve(filename);
}

void FileUtils::purgeCachedEntries() {
    forgetCachedPaths();
}

// Const so that the const write and remove methods can call it. It locks _mutex itself, so the
// caller must not hold it.
void FileUtils::forgetCachedPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
}

// resolve() also finds directories; the isRegular() test keeps them from counting as files.
bool FileUtils::isFileExist(const std::string& filename) const {
    const std::string path = resolve(filename);
    return isRegular(path) || isAsset(path);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    std::string path = dirPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With trailing slashes removed, "data/" and "data" are looked up and cached under one name. A
    // lone "/" is kept.
    return isDirectory(resolve(path));
}

long long FileUtils::getFileSize(const std::string& filename) const {
    struct stat st;
    std::string path = resolve(filename);
    // Failing here means the name was not found, leaving path empty, or belongs to an asset, whose
    // size comes from the reader. Directories get -1 below.
    if (!statPath(path, st)) {
        std::shared_ptr<const AssetReader> reader = isAbsolutePath(path) ? nullptr : assetReader();
        return reader && !path.empty() ? reader->size(path) : -1;
    }
    if (!S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool FileUtils::getContents(const std::string& filename, std::string& out) const {
    out.clear();
    std::string path = resolve(filename);
    if (path.empty()) {
        log("FileUtils: file not found: '%s'", filename.c_str());
        return false;
    }
    if (isAsset(path)) {
        if (assetReader()->read(path, out, kMaxReadSize)) return true;
        log("FileUtils: cannot read asset '%s'", path.c_str());
        return false;
    }
    return readFile(path, out);
}

// A disk file is read straight into the vector that the Data takes over. Assets and missing files
// go through the string version, since the reader fills a string and that version also logs the
// missing name.
bool FileUtils::getContents(const std::string& filename, Data& out) const {
    out.clear();
    const std::string path = resolve(filename);
    if (path.empty() || isAsset(path)) {
        std::string bytes;
        const bool ok = getContents(filename, bytes);
        // After a failed read the string is empty, so this leaves out empty too.
        out.copy(bytes.data(), bytes.size());
        return ok;
    }
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes)) return false;
    out = Data(std::move(bytes));
    return true;
}

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data data;
    getContents(filename, data);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string text;
    getContents(filename, text);
    return text;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    std::string bytes;
    // An unreadable file gives an empty map without reaching the parser.
    if (!getContents(filename, bytes)) return ValueMap();
    return Plist::parseDictionary(bytes.data(), bytes.size(), filename);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    std::string bytes;
    if (!getContents(filename, bytes)) return ValueVector();
    return Plist::parseArray(bytes.data(), bytes.size(), filename);
}

// Goes through the temporary file, so an interrupted save leaves the previous plist in place.
bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const {
    return writeStringToFileAtomically(Plist::serialize(map), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const {
    return writeStringToFileAtomically(Plist::serialize(Value(vector)), fullPath);
}

// Truncates the target as it opens it, so a failure partway leaves a partial file. Where the old
// contents must survive, use writeDataToFileAtomically().
bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    // A new file can take precedence over a cached hit: if x.txt was found in the second search
    // path, writing one into the first changes the right answer.
    forgetCachedPaths();
    int fd = ::open(fullPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("FileUtils: cannot write '%s': %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data.getBytes(), data.getSize());
    int savedErrno = errno;
    // close() can report a write error that was held back until then, so its result counts.
    if (::close(fd) != 0) ok = false;
    if (!ok) log("FileUtils: error writing '%s': %s", fullPath.c_str(), std::strerror(savedErrno));
    return ok;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(Data(text.data(), text.size()), fullPath);
}

// Readers see either the old file or the complete new one. The bytes go to a temporary file beside
// the target, are synced, and then take its name by rename; being in the same directory keeps both
// on one file system, which rename needs.
bool FileUtils::writeDataToFileAtomically(const void* bytes, std::size_t size,
                                          const std::string& fullPath) const {
    // One temp name per target; the lock keeps two threads from sharing it.
    static std::mutex atomicWriteMutex;
    std::lock_guard<std::mutex> lock(atomicWriteMutex);
    forgetCachedPaths();
    if (fullPath.empty() || fullPath.back() == '/') {
        log("FileUtils: cannot write to '%s': not a file path", fullPath.c_str());
        return false;
    }
    std::string dir = getDirectoryOfPath(fullPath);
    // A bare file name has no directory part, so the working directory is the one synced below.
    if (dir.empty()) dir = ".";
    std::string temp = fullPath + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("FileUtils: cannot write '%s': %s", temp.c_str(), std::strerror(errno));
        return false;
    }
    // The sync must come before the rename; otherwise a power loss could leave the new name on a
    // file whose bytes never reached the disk.
    bool ok = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // The errno of close() is taken only if nothing failed before it, so the log names the first
    // cause.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), fullPath.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    // The target still has its old contents here; just the temporary file is cleaned up.
    if (!ok) {
        ::unlink(temp.c_str());
        log("FileUtils: error writing '%s': %s", fullPath.c_str(), std::strerror(savedErrno));
        return false;
    }
    // The rename is atomic but lives in the directory: sync it so it survives power loss.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so trouble with the directory does not turn the result
    // into a failure. EINVAL comes from file systems that cannot sync a directory and is not
    // logged.
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0 && errno != EINVAL)
            log("FileUtils: cannot sync directory '%s': %s", dir.c_str(), std::strerror(errno));
        ::close(dirFd);
    }
    return true;
}

bool FileUtils::writeDataToFileAtomically(const Data& data, const std::string& fullPath) const {
    return writeDataToFileAtomically(data.getBytes(), data.getSize(), fullPath);
}

bool FileUtils::writeStringToFileAtomically(const std::string& text, const std::string& fullPath) const {
    return writeDataToFileAtomically(text.data(), text.size(), fullPath);
}

// Lists one level of a disk directory, with a slash after the names of directories: a folder "a"
// and a file "b.png" give "a/", "b.png". An unknown or unreadable directory gives an empty list,
// and so does one that exists just in the asset reader.
std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const {
    std::vector<std::string> names;
    std::string path = dirPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path = resolve(path);
    if (path.empty()) return names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    std::string prefix = withSlash(path);
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool directory = entry->d_type == DT_DIR;
        // Some file systems do not fill in the type, and a link's type says nothing about its
        // target, so both cases need a stat.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) directory = isDirectory(prefix + name);
        names.push_back(directory ? name + "/" : name);
    }
    ::closedir(dir);
    // readdir() promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool FileUtils::createDirectory(const std::string& dirPath, mode_t mode) const {
    if (dirPath.empty()) return false;
    if (isDirectory(dirPath)) return true;
    std::string path = withSlash(dirPath);
    // Makes each parent in turn, cutting the path at every slash. It starts at 1 to pass over the
    // root slash, and the slash added at the end brings in the last part: "/a/b" makes "/a", then
    // "/a/b".
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        // EEXIST is normal for parents that are already there or that another thread has just
        // made.
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            log("FileUtils: cannot create directory '%s': %s", prefix.c_str(), std::strerror(errno));
            return false;
        }
    }
    // EEXIST is also what mkdir says when a plain file has the name, so the outcome is checked
    // once more.
    if (!isDirectory(dirPath)) {
        log("FileUtils: '%s' exists and is not a directory", dirPath.c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) const {
    forgetCachedPaths();
    std::string path = dirPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Refuses an empty path and the root. The slashes were cut off above because lstat would
    // follow a link written as "link/", and removeTree() would then go into its target.
    if (path.empty() || path == "/") return false;
    // A directory that does not exist counts as removed, unlike in removeFile(), which returns
    // false for a missing file.
    bool ok = removeTree(path);
    if (!ok) log("FileUtils: cannot remove directory '%s'", path.c_str());
    return ok;
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    forgetCachedPaths();
    if (::unlink(fullPath.c_str()) == 0) return true;
    // Removing what is not there is a normal "make sure it's gone".
    if (errno != ENOENT) log("FileUtils: cannot remove '%s': %s", fullPath.c_str(), std::strerror(errno));
    return false;
}

// An existing file at toPath is replaced, as POSIX rename does. Both paths are used as given,
// without the search paths.
bool FileUtils::renameFile(const std::string& fromPath, const std::string& toPath) const {
    forgetCachedPaths();
    if (::rename(fromPath.c_str(), toPath.c_str()) == 0) return true;
    log("FileUtils: cannot rename '%s' to '%s': %s", fromPath.c_str(), toPath.c_str(), std::strerror(errno));
    return false;
}

// Picks the default on first use and asks for the directory once per path; _writableReady
// remembers that. The directory is made after the lock is released, so disk work does not hold up
// other callers.
std::string FileUtils::getWritablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_writablePath.empty()) {
            _writablePath = defaultWritablePath();
            _writableReady = false;
        }
        path = _writablePath;
        if (_writableReady) return path;
        _writableReady = true;
    }
    createDirectory(path);
    return path;
}

// Clearing the flag makes the next getWritablePath() create the new directory. An empty path
// brings back the default.
void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = withSlash(path);
    _writableReady = false;
}

// Keeps the trailing slash: "a/b.txt" gives "a/", and "b.txt" gives an empty string.
std::string FileUtils::getDirectoryOfPath(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileUtils::getFileExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory, so "a.b/c" has no extension. "x/Pic.PNG"
    // gives ".png" and "a.tar.gz" gives ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot);
    // Taking the character as unsigned matters: tolower() is undefined for the negative values
    // that bytes above 127 have where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

}  // namespace eng
