#pragma once

#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace eng {

// The settings store: typed keys with defaults, persisted as an XML property
// list (by default "settings.xml" in the writable directory). Main thread only.
//
// Loaded lazily on first use. A store file that cannot be read as a dict at
// all, or that is larger than kMaxFileBytes, is renamed aside
// ("<file>.corrupt-<n>") and the store starts empty, with one log line. A file
// with some unreadable entries keeps every readable one: a copy of the file
// goes aside the same way, the entries left out are logged and the store is
// written back without them. Integers beyond int are clamped; a negative count
// (see setCountKeys) reads as 0. A key holding another type reads as the
// default (an int key also reads as float/double; nothing else converts).
// Setters change memory only; flush() persists atomically (temp file, fsync,
// rename, fsync of the directory), and refuses a store above kMaxFileBytes.
class UserDefault {
public:
    // Far above any real store (a few KiB): a bigger file is damage, and
    // reading it would stall the launch.
    static constexpr long long kMaxFileBytes = 1 << 20;

    static UserDefault* getInstance();
    // Drops the instance without flushing.
    static void destroyInstance();
    // Where the next instance keeps its file; "" restores the default. Drops
    // the current instance (unflushed changes are lost), like destroyInstance().
    static void setStorePath(const std::string& path);
    static std::string getStorePath();

    // Keys whose integer counts something and is never negative; "%d" in a
    // pattern stands for a decimal number. Kept across instances. Applied to
    // the values already loaded, to every load and to every integer set.
    static void setCountKeys(const std::vector<std::string>& patterns);
    static bool isCountKey(const std::string& key);

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    // Writes the store if anything changed since the last flush. False (one
    // log line) when the file cannot be written; memory keeps the values.
    bool flush();

    // Everything in the store (tests and tools).
    const ValueMap& getValues();

private:
    UserDefault() = default;
    void load();
    void setAside(const std::string& problem);
    bool keepAsideCopy(const std::string& bytes, std::string& aside);
    void zeroNegativeCounts();
    void setValue(const std::string& key, Value value);

    std::string _path;
    ValueMap _values;
    bool _loaded = false;
    bool _dirty = false;
    bool _tooBigLogged = false;
};

}  // namespace eng
