/*
 * Passes named messages to the installed Host, which is fetched anew for each call, so a host may
 * be installed or changed at any time.
 */
#include "game/platform/JNItools.h"

#include <string>

#include "engine/base/Log.h"
#include "game/platform/Host.h"

namespace {

Host* host() {
    Host* current = Host::current();
    if (!current) {
        static bool logged = false;
        if (!logged) {
            // Logged once only, since every later message would repeat it.
            logged = true;
            eng::log("jni: no host installed, host messages are dropped");
        }
    }
    return current;
}

}  // namespace

void JNItools::callJavaStaticVoidMathod(const char* name) {
    if (Host* h = host()) h->callVoid(name);
}

void JNItools::callJavaStaticStringMathod(const char* name, const char* text) {
    // Null text is sent as an empty string, because a std::string cannot be built from null.
    if (Host* h = host()) h->callString(name, text ? std::string(text) : std::string());
}

bool JNItools::callJavaStaticGetbool(const char* name) {
    bool result = false;
    Host* h = host();
    if (!h || !h->callBool(name, result)) {
        eng::log("jni:此方法不存在");
        return false;
    }
    return result;
}

bool JNItools::callJavaCloseApp() {
    Host* h = host();
    // A missing host gives false too, just like a missing method.
    return h && h->callVoid("sendMSG_CloseApp");
}

void JNItools::callJavaToMore() {
    callJavaStaticVoidMathod("sendMSG_toMore");
}
