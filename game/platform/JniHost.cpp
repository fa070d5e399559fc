/*
 * Sends each host message as a static Java call: look up the method, convert the text if there is
 * one, call, clear an exception, free the local references. A failed lookup returns false before
 * anything is called. A method that throws still counts as called and gives true.
 */
#include "game/platform/JniHost.h"

#include <utility>

#include "engine/jni/JniHelper.h"

#ifndef TUPPO_HOST_ACTIVITY_CLASS
// A build can define this macro itself to talk to another activity class.
#define TUPPO_HOST_ACTIVITY_CLASS "com/varnelo/tuppo/TuppoActivity"
#endif

const char* JniHost::defaultActivityClass() {
    return TUPPO_HOST_ACTIVITY_CLASS;
}

JniHost::JniHost(std::string activityClass) : _activityClass(std::move(activityClass)) {}

bool JniHost::callVoid(const char* name) {
    eng::JniMethodInfo info;
    if (!eng::JniHelper::getStaticMethodInfo(info, _activityClass.c_str(), name, "()V")) return false;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    // An exception left pending would make most later JNI calls on this thread invalid.
    eng::JniHelper::clearException(info.env);
    // Local references are freed by themselves only on return to Java, so a long-running native
    // loop would pile them up.
    info.env->DeleteLocalRef(info.classID);
    return true;
}

bool JniHost::callString(const char* name, const std::string& text) {
    eng::JniMethodInfo info;
    if (!eng::JniHelper::getStaticMethodInfo(info, _activityClass.c_str(), name, "(Ljava/lang/String;)V"))
        return false;
    jstring jtext = eng::JniHelper::newStringUTF8(info.env, text);
    info.env->CallStaticVoidMethod(info.classID, info.methodID, jtext);
    eng::JniHelper::clearException(info.env);
    if (jtext) info.env->DeleteLocalRef(jtext);
    info.env->DeleteLocalRef(info.classID);
    return true;
}

bool JniHost::callStringInt(const char* name, const std::string& text, int value) {
    eng::JniMethodInfo info;
    if (!eng::JniHelper::getStaticMethodInfo(info, _activityClass.c_str(), name, "(Ljava/lang/String;I)V"))
        return false;
    jstring jtext = eng::JniHelper::newStringUTF8(info.env, text);
    // JNI reads these arguments as varargs, which the compiler does not check against the
    // signature: the order and the jint type have to match "(Ljava/lang/String;I)V".
    info.env->CallStaticVoidMethod(info.classID, info.methodID, jtext, static_cast<jint>(value));
    eng::JniHelper::clearException(info.env);
    if (jtext) info.env->DeleteLocalRef(jtext);
    info.env->DeleteLocalRef(info.classID);
    return true;
}

bool JniHost::callBool(const char* name, bool& result) {
    eng::JniMethodInfo info;
    if (!eng::JniHelper::getStaticMethodInfo(info, _activityClass.c_str(), name, "()Z")) return false;
    jboolean answer = info.env->CallStaticBooleanMethod(info.classID, info.methodID);
    bool threw = eng::JniHelper::clearException(info.env);
    info.env->DeleteLocalRef(info.classID);
    // After an exception the returned value means nothing, so the answer becomes false, while the
    // return value still says that the method exists.
    result = !threw && answer == JNI_TRUE;
    return true;
}
