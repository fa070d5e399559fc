#pragma once

#include <string>

// The Java host activity as the game sees it: static methods called by name,
// one method per JNI signature the game uses. Three implementations: JNI
// (Android and the JVM test), the desktop host and a recording host for tests.
// Every call is made on the main thread.
class Host {
public:
    virtual ~Host() = default;

    // Each returns false when the host has no such method (nothing was called).
    // "()V"
    virtual bool callVoid(const char* name) = 0;
    // "(Ljava/lang/String;)V"; `text` is UTF-8.
    virtual bool callString(const char* name, const std::string& text) = 0;
    // "(Ljava/lang/String;I)V"
    virtual bool callStringInt(const char* name, const std::string& text, int value) = 0;
    // "()Z"; `result` is set only when the method exists.
    virtual bool callBool(const char* name, bool& result) = 0;

    // The host the game talks to; null until the platform glue installs one.
    // The host is not owned: the glue keeps it alive while it is installed.
    static Host* current();
    static void setCurrent(Host* host);
};
