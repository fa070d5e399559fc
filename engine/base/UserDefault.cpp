/*
 * Keeps settings in an in-memory map that is read from one XML property list on first use and
 * written back on request. Each call that reads or changes a value goes through load() first,
 * which does its work once per instance and repairs or sets aside a damaged file. Real changes set
 * _dirty, and flush() writes only when it is set, clearing it once the file is in place. The
 * instance takes its path when it is created, while the path override and the count patterns live
 * outside it and outlast it.
 */
#include "engine/base/UserDefault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Plist.h"

#ifdef __EMSCRIPTEN__
// The page copies the in-memory files of the writable directory to IndexedDB.
extern "C" void tuppo_web_sync_storage();
#endif

namespace eng {

namespace {

UserDefault* s_instance = nullptr;

// Built on first call, so it can be used before this file's own globals are initialised. Empty
// means no override.
std::string& storePathOverride() {
    static std::string path;
    return path;
}

// lstat does not follow links, so a dangling link still counts as present and its name is not
// taken for a copy.
bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string>& countPatterns() {
    static std::vector<std::string> patterns;
    return patterns;
}

// "%d" matches one or more decimal digits; everything else itself.
bool matchesPattern(const std::string& key, const std::string& pattern) {
    // k walks the key and p the pattern. With "level_%d_stars", "level_12_stars" matches and
    // "level__stars" fails for lack of a digit. Digits are taken greedily with no going back, so a
    // pattern must not put a digit or a second "%d" straight after "%d".
    std::size_t k = 0, p = 0;
    while (p < pattern.size()) {
        if (pattern.compare(p, 2, "%d") == 0) {
            const std::size_t start = k;
            while (k < key.size() && key[k] >= '0' && key[k] <= '9') ++k;
            if (k == start) return false;
            p += 2;
        } else {
            if (k >= key.size() || key[k] != pattern[p]) return false;
            ++k;
            ++p;
        }
    }
    // The whole key must be used up: "level_%d" does not match "level_3_best".
    return k == key.size();
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

// Counts up to the first free name, so earlier copies are kept: with "settings.xml.corrupt-1"
// present the result ends in "-2".
std::string asidePathFor(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        if (!pathExists(aside)) return aside;
    }
}

// Fixes a relative path to the current directory, so a later chdir() cannot move the store.
// "saves/a.xml" in "/data" becomes "/data/saves/a.xml"; an empty path stays empty, which
// getStorePath() takes as the default.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string dir = cwd;
    // getcwd() returns "/" for the root, which already ends in a slash.
    if (dir.back() != '/') dir += '/';
    return dir + path;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!s_instance) {
        s_instance = new UserDefault();
        s_instance->_path = getStorePath();
    }
    return s_instance;
}

void UserDefault::destroyInstance() {
    // Pointers and references obtained from the old instance dangle after this; the next
    // getInstance() reads the file afresh.
    delete s_instance;
    s_instance = nullptr;
}

void UserDefault::setStorePath(const std::string& path) {
    destroyInstance();
    storePathOverride() = absolutePath(path);
}

std::string UserDefault::getStorePath() {
    if (!storePathOverride().empty()) return storePathOverride();
    return FileUtils::getInstance()->getWritablePath() + "settings.xml";
}

void UserDefault::setCountKeys(const std::vector<std::string>& patterns) {
    countPatterns() = patterns;
    // An instance that has not loaded yet needs nothing here, since load() applies the patterns
    // itself.
    if (s_instance && s_instance->_loaded) s_instance->zeroNegativeCounts();
}

bool UserDefault::isCountKey(const std::string& key) {
    for (const std::string& pattern : countPatterns())
        if (matchesPattern(key, pattern)) return true;
    return false;
}

void UserDefault::zeroNegativeCounts() {
    std::vector<std::string> zeroed;
    for (auto& kv : _values) {
        // The type is tested before asInt() because asInt() also converts strings and floats,
        // which must stay as they are.
        if (kv.second.getType() != Value::Type::INTEGER || kv.second.asInt() >= 0 || !isCountKey(kv.first))
            continue;
        // The old number is recorded before it is overwritten on the next line.
        zeroed.push_back(kv.first + " " + std::to_string(kv.second.asInt()));
        kv.second = Value(0);
    }
    if (zeroed.empty()) return;
    _dirty = true;
    log("UserDefault: negative counts read as 0: %s", joined(zeroed).c_str());
}

void UserDefault::load() {
    if (_loaded) return;
    // Set before any work, because the flush() at the end calls load() again and must return at
    // once. It also means a failed load is not retried; the instance goes on with an empty map.
    _loaded = true;
    _values.clear();
    // No file is the normal first run: the map stays empty and clean, so flush() creates nothing
    // until a key is set.
    if (!pathExists(_path)) return;

    FileUtils* files = FileUtils::getInstance();
    const long long size = files->getFileSize(_path);
    // Checked before the contents are read, so an oversized file is never pulled into memory.
    // Exactly kMaxFileBytes is still accepted, as in flush().
    if (size > kMaxFileBytes) {
        setAside(std::to_string(size) + " bytes, more than a store can hold");
        return;
    }
    std::string bytes;
    if (!files->getContents(_path, bytes)) {
        setAside("cannot be read");
        return;
    }
    Plist::Salvage report;
    std::string problem;
    if (!Plist::parseDictionaryKeepingReadable(bytes.data(), bytes.size(), _values, report, problem)) {
        setAside(problem);
        return;
    }
    if (_values.empty() && !report.complete()) {
        // Nothing readable to keep: the same as a file that is not a store.
        setAside(report.dropped.front());
        return;
    }
    if (!report.clamped.empty()) {
        _dirty = true;
        log("UserDefault: integers beyond the int range clamped: %s", joined(report.clamped).c_str());
    }
    // Runs after clamping, so a count stored as -5000000000 is first clamped to -2147483648 and
    // then becomes 0.
    zeroNegativeCounts();
    if (report.complete()) return;

    // The readable keys stay; the file goes aside as it was and the store is
    // written again without what could not be read. The original stays in
    // place until the new file replaces it, so a crash here loses nothing.
    std::string aside;
    const bool kept = keepAsideCopy(bytes, aside);
    log("UserDefault: '%s' has unreadable entries, left out: %s; kept %zu readable keys%s%s", _path.c_str(),
        joined(report.dropped).c_str(), _values.size(), kept ? "; the file as it was is '" : "",
        kept ? (aside + "'").c_str() : "");
    _dirty = true;
    flush();
}

bool UserDefault::keepAsideCopy(const std::string& bytes, std::string& aside) {
    // aside names the copy on success and is emptied on failure, when there is no copy to name.
    aside = asidePathFor(_path);
    if (FileUtils::getInstance()->writeStringToFileAtomically(bytes, aside)) return true;
    aside.clear();
    return false;
}

// Keeps the bad file for inspection and starts from defaults.
void UserDefault::setAside(const std::string& problem) {
    const std::string aside = asidePathFor(_path);
    if (::rename(_path.c_str(), aside.c_str()) == 0) {
        log("UserDefault: '%s' is corrupt (%s); moved to '%s', using defaults", _path.c_str(),
            problem.c_str(), aside.c_str());
    } else {
        log("UserDefault: '%s' is corrupt (%s) and could not be moved aside (%s); using defaults",
            _path.c_str(), problem.c_str(), std::strerror(errno));
    }
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    load();
    // A missing key gives Value::Null, whose type fails the test below, so a missing key and one
    // of another type both end in the default. The other getters work the same way.
    const Value& v = valueForKey(_values, key);
    return v.getType() == Value::Type::BOOLEAN ? v.asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    load();
    const Value& v = valueForKey(_values, key);
    return v.getType() == Value::Type::INTEGER ? v.asInt() : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    load();
    const Value& v = valueForKey(_values, key);
    return v.isNumber() ? v.asFloat() : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    load();
    const Value& v = valueForKey(_values, key);
    return v.isNumber() ? v.asDouble() : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    load();
    const Value& v = valueForKey(_values, key);
    return v.getType() == Value::Type::STRING ? v.asString() : defaultValue;
}

void UserDefault::setValue(const std::string& key, Value value) {
    load();
    auto it = _values.find(key);
    // Equality includes the type, so setting integer 1 over a stored true is a change. An equal
    // value returns early and saves a needless write.
    if (it != _values.end() && it->second == value) return;
    _values[key] = std::move(value);
    _dirty = true;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    setValue(key, Value(value));
}
void UserDefault::setIntegerForKey(const std::string& key, int value) {
    // Corrected before setValue() compares, so setting -3 over a stored 0 does not mark the store
    // dirty.
    if (value < 0 && isCountKey(key)) {
        log("UserDefault: count %s set to %d; stored as 0", key.c_str(), value);
        value = 0;
    }
    setValue(key, Value(value));
}
void UserDefault::setFloatForKey(const std::string& key, float value) {
    setValue(key, Value(value));
}
void UserDefault::setDoubleForKey(const std::string& key, double value) {
    setValue(key, Value(value));
}
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    setValue(key, Value(value));
}

bool UserDefault::hasKey(const std::string& key) {
    load();
    return _values.count(key) > 0;
}

void UserDefault::deleteValueForKey(const std::string& key) {
    load();
    if (_values.erase(key) > 0) _dirty = true;
}

bool UserDefault::flush() {
    load();
    // If load() has just repaired the file and written it back, _dirty is already clear and this
    // returns true.
    if (!_dirty) return true;
    FileUtils* files = FileUtils::getInstance();
    std::string dir = FileUtils::getDirectoryOfPath(_path);
    if (!dir.empty() && !files->createDirectory(dir)) return false;
    const std::string text = Plist::serialize(_values);
    if (static_cast<long long>(text.size()) > kMaxFileBytes) {
        // Written, it would be set aside at the next launch with every key in it.
        if (_tooBigLogged) return false;
        _tooBigLogged = true;
        log("UserDefault: the store would take %zu bytes, more than %lld; not written", text.size(),
            kMaxFileBytes);
        return false;
    }
    // A failure leaves _dirty set, so the next flush() tries again.
    if (!files->writeStringToFileAtomically(text, _path)) return false;
    _dirty = false;
#ifdef __EMSCRIPTEN__
    tuppo_web_sync_storage();
#endif
    return true;
}

const ValueMap& UserDefault::getValues() {
    // The result refers to the live map: later setters show through it, and it ends with the
    // instance.
    load();
    return _values;
}

}  // namespace eng
