// JNI entry points: the native methods of com.varnelo.nativetools.AndroidToolsForNative
// and JNI_OnLoad. Built into the game's shared library on Android and in the JVM test.
#include <jni.h>

#include "engine/jni/JniHelper.h"
#include "game/platform/Host.h"
#include "game/platform/JniHost.h"
#include "game/platform/NativeCallIns.h"

namespace {
const char* const kCallInClass = "com/varnelo/nativetools/AndroidToolsForNative";
}

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    eng::JniHelper::setJavaVM(vm);
    // Here FindClass sees the loader of the class that loaded this library:
    // keep it for lookups from native threads.
    eng::JniHelper::cacheClassLoaderOf(kCallInClass);
    static JniHost host;
    if (!Host::current()) Host::setCurrent(&host);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativePlayMovieEnd(JNIEnv*,
                                                                                             jclass) {
    NativeCallIns::playMovieEnd();
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativeCloseApp(JNIEnv*, jclass) {
    NativeCallIns::closeApp();
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativeCancleCloseApp(JNIEnv*,
                                                                                               jclass) {
    NativeCallIns::cancelCloseApp();
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativeSaveUserName(JNIEnv* env,
                                                                                             jclass,
                                                                                             jstring name) {
    NativeCallIns::saveUserName(eng::JniHelper::toUTF8(env, name));
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativePhotoPicked(JNIEnv* env,
                                                                                            jclass,
                                                                                            jstring path) {
    NativeCallIns::photoPicked(eng::JniHelper::toUTF8(env, path));
}

JNIEXPORT void JNICALL Java_com_varnelo_nativetools_AndroidToolsForNative_nativeTakePhotoEnd(
    JNIEnv* env, jclass, jstring path, jint frameIndex) {
    NativeCallIns::takePhotoEnd(eng::JniHelper::toUTF8(env, path), static_cast<int>(frameIndex));
}

}  // extern "C"
