/*
 * Gives native code access to the Java VM from whatever thread it runs on. The VM pointer is an
 * atomic, while the cached class loader and its loadClass method sit behind a mutex. setJavaVM()
 * comes first, then cacheClassLoaderOf() from a thread that sees the application's classes;
 * findClass() and getStaticMethodInfo() build on both. Failed lookups clear the pending Java
 * exception, because most JNI calls are not allowed while one is pending.
 */
#include "engine/jni/JniHelper.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace eng {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};
std::mutex g_loaderMutex;
jobject g_classLoader = nullptr;  // global ref
jmethodID g_loadClass = nullptr;  // ClassLoader.loadClass(String)
// Thread-local slot whose destructor, detachThread(), runs at thread exit only where the slot
// holds a non-null value.
pthread_key_t g_detachKey;
std::once_flag g_keyOnce;

void detachThread(void* /*marker*/) {
    if (JavaVM* vm = g_vm.load()) vm->DetachCurrentThread();
}

// Logs each distinct text once per process, so a lookup that fails every frame does not flood the
// log.
void logOnce(const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> lock(mutex);
    if (seen.insert(what).second) log("jni: %s", what.c_str());
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) {
    // The key is created before the VM is published, so a thread that sees a VM in getEnv() also
    // finds a valid key. call_once keeps it to one key when a VM is set again after reset().
    std::call_once(g_keyOnce, [] { pthread_key_create(&g_detachKey, detachThread); });
    g_vm.store(vm);
}

JavaVM* JniHelper::getJavaVM() {
    return g_vm.load();
}

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Threads that were already attached return here without being marked, so threads started by
    // Java are not detached by this helper.
    if (status == JNI_OK) return env;
    if (status != JNI_EDETACHED) {
        logOnce("GetEnv failed");
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        logOnce("cannot attach a native thread");
        return nullptr;
    }
    // Marks the thread as ours so that it is detached when it ends.
    pthread_setspecific(g_detachKey, reinterpret_cast<void*>(1));
    return env;
}

bool JniHelper::clearException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool JniHelper::cacheClassLoaderOf(const char* className) {
    JNIEnv* env = getEnv();
    if (!env || !className) return false;
    jclass cls = env->FindClass(className);
    if (!cls) {
        clearException(env);
        logOnce(std::string("class not found for the class loader: ") + className);
        return false;
    }
    jclass classClass = env->GetObjectClass(cls);
    jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    // The call goes to the java.lang.Class object itself. The result may be null for classes of
    // the bootstrap loader, in which case nothing is cached and false is returned.
    jobject loader = getLoader ? env->CallObjectMethod(cls, getLoader) : nullptr;
    clearException(env);
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass =
        loaderClass ? env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;")
                    : nullptr;
    clearException(env);
    bool ok = loader && loadClass;
    if (ok) {
        std::lock_guard<std::mutex> lock(g_loaderMutex);
        if (g_classLoader) env->DeleteGlobalRef(g_classLoader);
        // A local reference would die with this call and be useless on other threads, so a global
        // one is kept. The old one is deleted first to avoid a leak.
        g_classLoader = env->NewGlobalRef(loader);
        g_loadClass = loadClass;
    }
    if (loader) env->DeleteLocalRef(loader);
    if (loaderClass) env->DeleteLocalRef(loaderClass);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(cls);
    return ok;
}

bool JniHelper::hasCachedClassLoader() {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    return g_classLoader != nullptr;
}

jclass JniHelper::findClass(const char* className) {
    JNIEnv* env = getEnv();
    if (!env || !className) return nullptr;
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_loaderMutex);
        loader = g_classLoader;
        loadClass = g_loadClass;
    }
    jclass cls = nullptr;
    if (loader) {
        // loadClass expects dots where FindClass expects slashes: a/b/C becomes a.b.C.
        std::string dotted(className);
        for (char& c : dotted)
            if (c == '/') c = '.';
        jstring name = env->NewStringUTF(dotted.c_str());  // class names are ASCII
        cls = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
        bool threw = clearException(env);
        env->DeleteLocalRef(name);
        // After a throw the returned value is meaningless, so it must not be used as a class.
        if (threw) cls = nullptr;
    } else {
        cls = env->FindClass(className);
        if (clearException(env)) cls = nullptr;
    }
    if (!cls) {
        logOnce(std::string("class not found: ") + className);
        return nullptr;
    }
    return cls;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature) {
    // Resetting first means that a failed lookup leaves only null fields, even when info was used
    // before.
    info = JniMethodInfo{};
    if (!methodName || !signature) return false;
    jclass cls = findClass(className);
    if (!cls) return false;
    JNIEnv* env = getEnv();
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (clearException(env) || !method) {
        env->DeleteLocalRef(cls);
        return false;
    }
    // The class reference is deliberately left alive for the caller. Like env, it is valid only on
    // this thread.
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

jstring JniHelper::newStringUTF8(JNIEnv* env, const std::string& text) {
    if (!env) return nullptr;
    std::u16string units = Utf8::toUtf16(text);
    // The length is passed in UTF-16 units, so embedded zero characters survive. U+1F600 takes two
    // units, D83D and DE00.
    jstring result =
        env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (clearException(env)) return nullptr;
    return result;
}

std::string JniHelper::toUTF8(JNIEnv* env, jstring text) {
    if (!env || !text) return std::string();
    jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        clearException(env);
        return std::string();
    }
    // The characters are not guaranteed to be zero-terminated, hence the explicit length, and they
    // must be copied before they are released.
    std::u16string units(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, chars);
    return Utf8::fromUtf16(units);
}

void JniHelper::reset() {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    if (g_classLoader) {
        JavaVM* vm = g_vm.load();
        JNIEnv* env = nullptr;
        // GetEnv is used directly instead of getEnv(), so that a reset does not attach the calling
        // thread just to delete a reference.
        if (vm && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK && env)
            env->DeleteGlobalRef(g_classLoader);
    }
    g_classLoader = nullptr;
    g_loadClass = nullptr;
    g_vm.store(nullptr);
}

}  // namespace eng
