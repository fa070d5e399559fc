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

std::string& storePathOverride() {
    static std::string path;
    return path;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    std::string dir = cwd;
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

void UserDefault::load() {
    if (_loaded) return;
    _loaded = true;
    _values.clear();
    if (!pathExists(_path)) return;

    std::string bytes;
    std::string problem;
    Value root;
    if (!FileUtils::getInstance()->getContents(_path, bytes)) {
        problem = "cannot be read";
    } else if (!Plist::tryParse(bytes.data(), bytes.size(), root, problem)) {
        // problem holds the parser's reason
    } else if (root.getType() != Value::Type::MAP) {
        problem = "the root is not a dict";
    } else {
        _values = std::move(root.asValueMap());
        return;
    }

    // Keep the bad file for inspection and start from defaults.
    std::string aside;
    for (int n = 1;; ++n) {
        aside = _path + ".corrupt-" + std::to_string(n);
        if (!pathExists(aside)) break;
    }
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
    if (it != _values.end() && it->second == value) return;
    _values[key] = std::move(value);
    _dirty = true;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    setValue(key, Value(value));
}
void UserDefault::setIntegerForKey(const std::string& key, int value) {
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
    if (!_dirty) return true;
    FileUtils* files = FileUtils::getInstance();
    std::string dir = FileUtils::getDirectoryOfPath(_path);
    if (!dir.empty() && !files->createDirectory(dir)) return false;
    if (!files->writeStringToFileAtomically(Plist::serialize(_values), _path)) return false;
    _dirty = false;
#ifdef __EMSCRIPTEN__
    tuppo_web_sync_storage();
#endif
    return true;
}

const ValueMap& UserDefault::getValues() {
    load();
    return _values;
}

}  // namespace eng
