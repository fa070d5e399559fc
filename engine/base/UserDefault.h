#pragma once

#include <string>

#include "engine/base/Value.h"

namespace eng {

// The settings store: typed keys with defaults, persisted as an XML property
// list (by default "settings.xml" in the writable directory). Main thread only.
//
// Loaded lazily on first use. A store file that cannot be read as a dict is
// renamed aside ("<file>.corrupt-<n>") and the store starts empty, with one
// log line. A key holding another type reads as the default (an int key also
// reads as float/double; nothing else converts).
// Setters change memory only; flush() persists atomically (temp file, fsync,
// rename, fsync of the directory).
class UserDefault {
public:
    static UserDefault* getInstance();
    // Drops the instance without flushing.
    static void destroyInstance();
    // Where the next instance keeps its file; "" restores the default. Drops
    // the current instance (unflushed changes are lost), like destroyInstance().
    static void setStorePath(const std::string& path);
    static std::string getStorePath();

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
    void setValue(const std::string& key, Value value);

    std::string _path;
    ValueMap _values;
    bool _loaded = false;
    bool _dirty = false;
};

}  // namespace eng
