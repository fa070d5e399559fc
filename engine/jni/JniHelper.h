#pragma once

#include <jni.h>

#include <string>

namespace eng {

// A static method found by name and signature. `classID` is a local reference
// the caller deletes (JniHelper::deleteLocalRefs does both it and the env check).
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

// The game's side of JNI: one JavaVM per process, threads attached on demand,
// classes looked up through the application's class loader.
//
// FindClass on a thread the JVM did not start only sees the system class
// loader, so application classes would not be found from native threads; the
// helper therefore keeps the loader of one application class (cached while
// JNI_OnLoad runs, where FindClass sees the loading class's loader) and loads
// every class through ClassLoader.loadClass.
class JniHelper {
public:
    // Called from JNI_OnLoad (or by a test that created the VM itself).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The env of the calling thread, attaching the thread when needed (it is
    // detached again when the thread ends). Null without a VM.
    static JNIEnv* getEnv();

    // Remembers the class loader that loaded `className` (slash-separated). Call
    // it where FindClass sees the application's classes: JNI_OnLoad, or a Java thread.
    static bool cacheClassLoaderOf(const char* className);
    static bool hasCachedClassLoader();

    // A local reference to the class, or null (pending exception cleared, one log line).
    static jclass findClass(const char* className);

    // Looks up a static method; false (and nothing to release) when the class or
    // the method does not exist. The Java exception of a failed lookup is cleared.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    // Clears and describes a pending Java exception; true when there was one.
    static bool clearException(JNIEnv* env);

    // UTF-8 -> java.lang.String through UTF-16. NewStringUTF expects modified
    // UTF-8, in which a character outside the BMP is a surrogate pair of 3-byte
    // sequences: handing it standard 4-byte UTF-8 (an emoji, say) corrupts the
    // string or aborts the VM under -Xcheck:jni. Invalid bytes become U+FFFD.
    static jstring newStringUTF8(JNIEnv* env, const std::string& text);
    // java.lang.String -> UTF-8 (standard, 4-byte sequences outside the BMP).
    static std::string toUTF8(JNIEnv* env, jstring text);

    // Forgets the VM and the cached loader (the global reference is deleted when
    // a VM is still reachable). Tests call it between JVM runs.
    static void reset();
};

}  // namespace eng
