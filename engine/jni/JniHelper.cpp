#include "engine/jni/JniHelper.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>

#include "engine/base/Log.h"

namespace eng {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};
std::mutex g_loaderMutex;
jobject g_classLoader = nullptr;  // global ref
jmethodID g_loadClass = nullptr;  // ClassLoader.loadClass(String)
pthread_key_t g_detachKey;
std::once_flag g_keyOnce;

void detachThread(void* /*marker*/) {
    if (JavaVM* vm = g_vm.load()) vm->DetachCurrentThread();
}

void logOnce(const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> lock(mutex);
    if (seen.insert(what).second) log("jni: %s", what.c_str());
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) {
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
        std::string dotted(className);
        for (char& c : dotted)
            if (c == '/') c = '.';
        jstring name = env->NewStringUTF(dotted.c_str());  // class names are ASCII
        cls = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
        bool threw = clearException(env);
        env->DeleteLocalRef(name);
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
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

jstring JniHelper::newStringUTF8(JNIEnv* env, const std::string& text) {
    if (!env) return nullptr;
    std::u16string units = utf8ToUtf16(text);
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
    std::u16string units(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(length));
    env->ReleaseStringChars(text, chars);
    return utf16ToUtf8(units);
}

std::u16string JniHelper::utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp = 0;
        std::size_t len = 0;
        char32_t min = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
            min = 0x10000;
        }
        bool valid = len > 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (valid && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            // Skip the continuation bytes of the broken sequence so it yields one replacement.
            while (i < n && (s[i] & 0xC0) == 0x80) ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string JniHelper::utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void JniHelper::reset() {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    if (g_classLoader) {
        JavaVM* vm = g_vm.load();
        JNIEnv* env = nullptr;
        if (vm && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK && env)
            env->DeleteGlobalRef(g_classLoader);
    }
    g_classLoader = nullptr;
    g_loadClass = nullptr;
    g_vm.store(nullptr);
}

}  // namespace eng
