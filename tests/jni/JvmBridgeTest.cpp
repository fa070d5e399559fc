// The host bridge on a real JVM: the game library is System.loaded by a class
// of its own class loader (as on Android), the host activity is a recording
// stand-in with the real names and signatures, and the call-ins come from a
// Java thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/jni/JniHelper.h"
#include "game/app/GameApp.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/Host.h"
#include "game/platform/JNItools.h"
#include "game/platform/JniHost.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/VNUmeng.h"

namespace {

using ::testing::ElementsAre;

const char* const kActivity = "com/varnelo/tuppo/TuppoActivity";

// Belongs to the thread that created the JVM, which is the one running the tests. A JNIEnv is
// valid on its own thread only, so code on other threads has to ask JniHelper::getEnv for theirs.
JNIEnv* g_env = nullptr;

// The JVM lives for the whole process: a second JNI_CreateJavaVM is not allowed.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string classPath = "-Djava.class.path=" + std::string(TUPPO_JNI_CLASSES) + "/unused";
        JavaVMOption options[2];
        // The option keeps a bare pointer into classPath, so that string has to stay alive and
        // unchanged until the JVM has been created.
        options[0].optionString = const_cast<char*>(classPath.c_str());
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the JVM does not know makes creation fail instead of being dropped silently.
        // The warning checks depend on -Xcheck:jni really being on.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);
        loadLibraryThroughAppLoader();
    }

private:
    // new URLClassLoader({ new File(classes).toURI().toURL() }).loadClass("...NativeLoader").load(lib)
    static void loadLibraryThroughAppLoader() {
        JNIEnv* env = g_env;
        jclass fileClass = env->FindClass("java/io/File");
        jobject dir =
            env->NewObject(fileClass, env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"),
                           env->NewStringUTF(TUPPO_JNI_CLASSES "/"));
        // File.toURI ends the address of an existing directory with a slash. URLClassLoader needs
        // that slash: it treats an address without one as a JAR file.
        jobject uri = env->CallObjectMethod(dir, env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
        ASSERT_FALSE(env->ExceptionCheck());
        jclass uriClass = env->FindClass("java/net/URI");
        jobject url = env->CallObjectMethod(uri, env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
        ASSERT_FALSE(env->ExceptionCheck());
        jclass urlClass = env->FindClass("java/net/URL");
        jobjectArray urls = env->NewObjectArray(1, urlClass, url);
        jclass loaderClass = env->FindClass("java/net/URLClassLoader");
        jobject loader =
            env->NewObject(loaderClass, env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V"), urls);
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        // ClassLoader.loadClass takes the dotted name, unlike FindClass, which takes slashes.
        auto nativeLoader = static_cast<jclass>(
            env->CallObjectMethod(loader, loadClass, env->NewStringUTF("com.varnelo.tuppo.NativeLoader")));
        ASSERT_FALSE(env->ExceptionCheck()) << "stand-in classes not found in " TUPPO_JNI_CLASSES;
        env->CallStaticVoidMethod(nativeLoader,
                                  env->GetStaticMethodID(nativeLoader, "load", "(Ljava/lang/String;)V"),
                                  env->NewStringUTF(TUPPO_JNI_LIBRARY));
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        ASSERT_FALSE(env->ExceptionCheck()) << "System.load failed for " TUPPO_JNI_LIBRARY;
    }
};

// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest owns the object and deletes it, so nothing here may do so.
const auto* const g_jvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

// Log lines gathered by the sink that the fixture installs. The sink and the search take the same
// mutex, because a line may arrive from a thread other than the test's.
struct LogCapture {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool contains(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// -Xcheck:jni reports misuse (a call with an exception pending, a wrong
// reference) as warnings on the process's standard output; a test that
// captures it can fail on them.
class JniWarningCapture {
public:
    // Redirects descriptor 1 itself, since the JVM does not write through the C++ streams. The
    // flush comes first so that text already buffered goes to the real output and not into the
    // capture.
    JniWarningCapture() {
        std::fflush(stdout);
        _path = (std::filesystem::temp_directory_path() / "tuppo-jni-out-XXXXXX").string();
        // mkstemp replaces the X characters inside _path, and finish() later opens the file by
        // that changed name.
        _fd = mkstemp(_path.data());
        _saved = dup(1);
        if (_fd >= 0) dup2(_fd, 1);
    }
    // Puts the output back when a failed ASSERT leaves the test before finish() is reached.
    ~JniWarningCapture() { restore(); }

    // Everything the JVM printed since the capture began.
    std::string finish() {
        // Has to come before the read: it flushes what stdio still buffers into the file.
        restore();
        std::ifstream in(_path);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(_path.c_str());
        return text.str();
    }

private:
    void restore() {
        // _saved doubles as the "still redirected" flag, so the destructor does nothing after
        // finish() has already restored the output.
        if (_saved < 0) return;
        // Flushed while descriptor 1 still leads to the file. After the dup2 below, the rest of
        // the captured text would land on the real output.
        std::fflush(stdout);
        dup2(_saved, 1);
        close(_saved);
        _saved = -1;
        if (_fd >= 0) close(_fd);
        _fd = -1;
    }
    std::string _path;
    int _fd = -1;
    int _saved = -1;
};

// Gives each test a fresh data directory, settings store, director view and log, while the JVM and
// the static state of its Java classes carry over from test to test.
class JvmBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_env, nullptr);
        dataDir = (std::filesystem::temp_directory_path() / "tuppo-jni-XXXXXX").string();
        ASSERT_NE(mkdtemp(dataDir.data()), nullptr);
        // The slash is needed because file names are simply appended, as with settings.xml below.
        dataDir += "/";
        eng::FileUtils::getInstance()->setWritablePath(dataDir);
        eng::UserDefault::setStorePath(dataDir + "settings.xml");
        eng::AudioEngine::setDefaultBackend(eng::AudioEngine::BackendKind::Silent);
        eng::Director::getInstance()->setOpenGLView(eng::NullGLView::create());
        // The sink holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed. TearDown does that.
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(log.mutex);
            log.lines.push_back(line);
        });
        takeCalls();
    }

    void TearDown() override {
        // A test may end with the movie still open. It is finished while the director still
        // exists, before the teardown below.
        if (ANDROIDPlayMovie* front = ANDROIDPlayMovie::sharePlayer()) front->moviePlayEnd();
        eng::setLogSink(nullptr);
        eng::Director::destroyInstance();
        eng::UserDefault::destroyInstance();
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so a directory
        // that cannot be removed does not fail the test.
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Returns a new local reference on the calling thread, and the caller has to delete it.
    static jclass activity() {
        jclass cls = eng::JniHelper::findClass(kActivity);
        EXPECT_NE(cls, nullptr);
        return cls;
    }

    // TuppoActivity.takeCalls(), as UTF-8 lines.
    static std::vector<std::string> takeCalls() {
        JNIEnv* env = eng::JniHelper::getEnv();
        jclass cls = activity();
        jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()[Ljava/lang/String;");
        auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, take));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> out;
        // A null array skips the loop and gives an empty list instead of a JNI call on null.
        for (jsize i = 0; array && i < env->GetArrayLength(array); ++i) {
            auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
            out.push_back(eng::JniHelper::toUTF8(env, text));
            env->DeleteLocalRef(text);
        }
        env->DeleteLocalRef(array);
        env->DeleteLocalRef(cls);
        return out;
    }

    // The last string argument as the raw UTF-16 units Java holds. It does not pass through
    // JniHelper::toUTF8, so a mistake in that conversion cannot hide one made on the way in. A
    // null string gives an empty result.
    static std::u16string lastStringUnits() {
        JNIEnv* env = eng::JniHelper::getEnv();
        jclass cls = activity();
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(
            cls, env->GetStaticMethodID(cls, "lastString", "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::u16string units;
        if (text) {
            const jchar* chars = env->GetStringChars(text, nullptr);
            // GetStringChars promises no terminator, so the length is passed explicitly. The units
            // are copied before the release below makes the pointer invalid.
            units.assign(reinterpret_cast<const char16_t*>(chars),
                         static_cast<std::size_t>(env->GetStringLength(text)));
            env->ReleaseStringChars(text, chars);
            env->DeleteLocalRef(text);
        }
        env->DeleteLocalRef(cls);
        return units;
    }

    static void setNetwork(bool ok) {
        JNIEnv* env = eng::JniHelper::getEnv();
        jclass cls = activity();
        env->SetStaticBooleanField(cls, env->GetStaticFieldID(cls, "networkOk", "Z"),
                                   ok ? JNI_TRUE : JNI_FALSE);
        env->DeleteLocalRef(cls);
    }

    std::string dataDir;
    LogCapture log;
};

TEST_F(JvmBridgeTest, ClassesAreFoundThroughTheLoaderCachedAtLoad) {
    EXPECT_NE(eng::JniHelper::getJavaVM(), nullptr);
    EXPECT_TRUE(eng::JniHelper::hasCachedClassLoader());
    // The stand-in is not on the system class path: plain FindClass cannot see it.
    jclass direct = g_env->FindClass(kActivity);
    EXPECT_EQ(direct, nullptr);
    // The failed lookup leaves a NoClassDefFoundError pending, and most JNI calls are not allowed
    // until it is cleared.
    g_env->ExceptionClear();

    jclass viaLoader = eng::JniHelper::findClass(kActivity);
    EXPECT_NE(viaLoader, nullptr);
    if (viaLoader) g_env->DeleteLocalRef(viaLoader);

    // A native thread the JVM never saw is attached on demand and finds it too.
    bool found = false;
    // On a thread attached from native code there is no Java caller, so FindClass would use the
    // system loader. Success here depends on the loader cached at load time. The join makes
    // reading the flag afterwards well defined.
    std::thread worker([&found] {
        jclass cls = eng::JniHelper::findClass(kActivity);
        found = cls != nullptr;
        // A local reference belongs to the thread that made it, so it is released through this
        // thread's environment and not through g_env.
        if (cls) eng::JniHelper::getEnv()->DeleteLocalRef(cls);
    });
    worker.join();
    EXPECT_TRUE(found);
}

TEST_F(JvmBridgeTest, EveryHostMessageReachesTheActivityByNameAndSignature) {
    JniWarningCapture capture;
    ANDROIDPlayMovie::PlayVideo();
    JNItools::callJavaPaseKeyBack();
    JNItools::callJavaToMore();
    JNItools::callJavaStaticVoidMathod("sendMSG_CloseApp");
    JNItools::callJavaStaticVoidMathod("sendMSG_showAD");
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    JNItools::callJavaStaticStringMathod(
        "sendMSG_DownApp",
        "{    \"name\":\"Tuppo\",    \"url\":\"https://example.org/t\",    \"icon\":\"icon1.png\"}");
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "https://example.org/banner");
    VNUmeng::event("parent");
    VNUmeng::beginLogPageView("more");
    VNUmeng::endLogPageView("more");
    setNetwork(true);
    EXPECT_TRUE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    // A missing method too: its failed lookup must leave no exception behind.
    EXPECT_FALSE(JNItools::callJavaStaticGetbool("isNetWorkOkay"));
    JNItools::callJavaStaticVoidMathod("sendMSG_NoSuchMessage");
    // And a host class that is not there at all.
    JniHost absent("com/varnelo/tuppo/NoSuchActivity");
    bool answer = true;
    EXPECT_FALSE(absent.callVoid("sendMSG_toMore"));
    EXPECT_FALSE(absent.callBool("isNetWorkOk", answer));
    EXPECT_FALSE(g_env->ExceptionCheck());
    // The capture is closed before the record is compared, so a failure below is printed on the
    // real output.
    EXPECT_EQ(capture.finish().find("WARNING"), std::string::npos);

    // Entries hold the name and descriptor, then the arguments. For the analytics call the number
    // comes before the text: 0 for an event, 1 for a page's start, 2 for its end. The misspelled
    // query, the unknown message and the absent class leave no entry, so isNetWorkOk stands once
    // at the end.
    EXPECT_THAT(takeCalls(),
                ElementsAre("sendMSG_PlayVedio()V", "sendMSG_ColoseAPPDialog()V", "sendMSG_toMore()V",
                            "sendMSG_CloseApp()V", "sendMSG_showAD()V", "sendMSG_TakePhoto()V",
                            "sendMSG_DownApp(Ljava/lang/String;)V|{    \"name\":\"Tuppo\",    "
                            "\"url\":\"https://example.org/t\",    \"icon\":\"icon1.png\"}",
                            "sendMSG_OpenURL(Ljava/lang/String;)V|https://example.org/banner",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)V|0|parent",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)V|1|more",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)V|2|more", "isNetWorkOk()Z"));
    EXPECT_FALSE(g_env->ExceptionCheck());
}

TEST_F(JvmBridgeTest, NetworkQueryIsTrueFalseOrMissing) {
    setNetwork(true);
    EXPECT_TRUE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    setNetwork(false);
    EXPECT_FALSE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    // False alone does not tell "no network" from "no such method". Only the log line does, so it
    // must not appear while the method exists.
    EXPECT_FALSE(log.contains("jni:此方法不存在"));

    // An activity without the method: false and the log line, nothing pending in Java.
    Host* installed = Host::current();
    // This host lives on the stack and becomes the current one for a few calls. The earlier host
    // has to be put back before this one goes out of scope, or Host::current() would point at a
    // dead object.
    JniHost bare("com/varnelo/tuppo/BareActivity");
    Host::setCurrent(&bare);
    EXPECT_FALSE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    // Missing void and string methods are skipped silently.
    JNItools::callJavaToMore();
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "https://example.org/");
    Host::setCurrent(installed);
    EXPECT_TRUE(log.contains("jni:此方法不存在"));
    EXPECT_FALSE(g_env->ExceptionCheck());
    // Only the two queries made through the full activity are recorded. The calls on the bare one
    // add nothing.
    EXPECT_THAT(takeCalls(), ElementsAre("isNetWorkOk()Z", "isNetWorkOk()Z"));
}

// Standard UTF-8 outside the BMP (4-byte sequences) must reach Java as a
// surrogate pair, not as the mangled output of NewStringUTF.
TEST_F(JvmBridgeTest, TextOutsideTheBmpArrivesIntact) {
    // Mixes the widths that matter: é takes two bytes and 鱼 three, and each is one UTF-16 unit. 🦁
    // (U+1F981) takes four bytes and must become the pair D83E DD81.
    const std::string text = "https://example.org/?q=🦁&w=鱼&e=é";
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", text.c_str());
    EXPECT_EQ(lastStringUnits(), u"https://example.org/?q=🦁&w=鱼&e=é");
    VNUmeng::event("🎈level1");
    EXPECT_EQ(lastStringUnits(), u"🎈level1");
    std::vector<std::string> calls = takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "sendMSG_OpenURL(Ljava/lang/String;)V|" + text);
}

TEST_F(JvmBridgeTest, CallInsFromAJavaThreadRunOnTheMainThreadAtTheNextStep) {
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_THAT(takeCalls(), ElementsAre("sendMSG_PlayVedio()V"));
    eng::Director* director = eng::Director::getInstance();
    // Paused so that the later checks have a change to see: still paused when the Java thread is
    // done, running again after the step.
    director->pause();

    std::vector<std::string> photos;
    bool onMain = true;
    const std::thread::id mainThread = std::this_thread::get_id();
    NativeCallIns::setTakePhotoEndHandler([&](const std::string& path, int frame) {
        // Combined with the earlier value, so one call on a wrong thread keeps the flag false
        // whatever follows.
        onMain = onMain && std::this_thread::get_id() == mainThread;
        photos.push_back("taken " + path + " " + std::to_string(frame));
    });
    NativeCallIns::setPhotoPickedHandler([&](const std::string& path) {
        onMain = onMain && std::this_thread::get_id() == mainThread;
        photos.push_back("picked " + path);
    });

    JniWarningCapture capture;
    JNIEnv* env = eng::JniHelper::getEnv();
    jclass cls = activity();
    jmethodID callIns =
        env->GetStaticMethodID(cls, "callInsFromJavaThread", "(Ljava/lang/String;Z)Ljava/lang/String;");
    const std::string userName = "小明🦁";
    jstring name = eng::JniHelper::newStringUTF8(env, userName);
    // The Java side returns the errors it met as text, so an empty string means the call-ins went
    // through. JNI_FALSE leaves out the exit, which gets its own round below.
    auto errors = static_cast<jstring>(env->CallStaticObjectMethod(cls, callIns, name, JNI_FALSE));
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(eng::JniHelper::toUTF8(env, errors), "");

    // Everything was queued; nothing ran on the Java thread.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_NE(ANDROIDPlayMovie::sharePlayer(), nullptr);
    EXPECT_FALSE(eng::UserDefault::getInstance()->hasKey("username"));
    EXPECT_TRUE(photos.empty());
    EXPECT_TRUE(director->isPaused());
    // A lower bound, so that other work waiting in the same queue does not fail the test.
    EXPECT_GE(director->pendingMainThreadFunctions(), 5u);

    // A single step has to run the whole queue, because every effect is checked right after it.
    director->step();
    EXPECT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
    EXPECT_EQ(eng::UserDefault::getInstance()->getStringForKey("username"), userName);
    EXPECT_THAT(photos, ElementsAre("taken /sdcard/photo.jpg 3", "picked /sdcard/picked.jpg"));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(director->isEnded());

    // The exit: saved and ended at the next step, not on the Java thread.
    app.totalScore = 64;
    // The same round again, now with the exit. The score set just before has to be written by the
    // queued exit and not by the Java thread.
    errors = static_cast<jstring>(env->CallStaticObjectMethod(cls, callIns, name, JNI_TRUE));
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(eng::JniHelper::toUTF8(env, errors), "");
    EXPECT_FALSE(director->isEnded());
    director->step();
    EXPECT_TRUE(director->isEnded());
    // Dropping the instance makes the next getInstance() start from the store, so the 64 has to
    // come from the saved settings and not from memory.
    eng::UserDefault::destroyInstance();
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("total_score"), 64);

    // The handlers refer to local variables of this test, so they are removed before those go out
    // of scope.
    NativeCallIns::setTakePhotoEndHandler(nullptr);
    NativeCallIns::setPhotoPickedHandler(nullptr);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(cls);
    EXPECT_EQ(capture.finish().find("WARNING"), std::string::npos);
}

// The Android project must declare what the stand-in declares.
TEST_F(JvmBridgeTest, AndroidActivityDeclaresEveryHostMessage) {
    std::ifstream in(std::string(TUPPO_SOURCE_DIR) +
                     "/android/app/src/main/java/com/varnelo/tuppo/TuppoActivity.java");
    ASSERT_TRUE(in.good());
    std::stringstream source;
    source << in.rdbuf();
    const std::string text = source.str();
    // Patterns instead of plain text, so spacing, line breaks and parameter names may change
    // freely. Visibility, static, return type, name and parameter types may not, since the native
    // side looks the methods up by exactly these. The package line completes the full class name.
    const char* const declarations[] = {
        R"(public\s+class\s+TuppoActivity\s+extends\s+SDLActivity\b)",
        R"(public\s+static\s+void\s+sendMSG_PlayVedio\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_ColoseAPPDialog\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_CloseApp\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_toMore\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_showAD\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_TakePhoto\s*\(\s*\))",
        R"(public\s+static\s+void\s+sendMSG_DownApp\s*\(\s*String\s+\w+\s*\))",
        R"(public\s+static\s+void\s+sendMSG_OpenURL\s*\(\s*String\s+\w+\s*\))",
        R"(public\s+static\s+void\s+sendMSG_UmengAnalytics\s*\(\s*String\s+\w+\s*,\s*int\s+\w+\s*\))",
        R"(public\s+static\s+boolean\s+isNetWorkOk\s*\(\s*\))",
        R"(package\s+com\.varnelo\.tuppo;)",
    };
    // Each pattern is checked by itself and printed on failure, so one run names every declaration
    // that is missing.
    for (const char* declaration : declarations)
        EXPECT_TRUE(std::regex_search(text, std::regex(declaration))) << declaration;
    EXPECT_STREQ(JniHost::defaultActivityClass(), kActivity);
}

}  // namespace
