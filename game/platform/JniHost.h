#pragma once

#include <string>

#include "game/platform/Host.h"

// The Java host activity over JNI: every message is a static method of the
// activity class (slash-separated class path), looked up by name and signature.
class JniHost : public Host {
public:
    // The activity class of this build (TUPPO_HOST_ACTIVITY_CLASS).
    static const char* defaultActivityClass();

    explicit JniHost(std::string activityClass = defaultActivityClass());

    bool callVoid(const char* name) override;
    bool callString(const char* name, const std::string& text) override;
    bool callStringInt(const char* name, const std::string& text, int value) override;
    bool callBool(const char* name, bool& result) override;

    const std::string& activityClass() const { return _activityClass; }

private:
    std::string _activityClass;
};
