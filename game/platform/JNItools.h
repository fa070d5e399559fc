#pragma once

// Outgoing host messages: static methods of the host activity, looked up by
// name and JNI signature through the installed Host.
class JNItools {
public:
    // "()V"; a missing method is skipped silently.
    static void callJavaStaticVoidMathod(const char* name);
    // "(Ljava/lang/String;)V" with `text` in UTF-8; a missing method is skipped silently.
    static void callJavaStaticStringMathod(const char* name, const char* text);
    // "()Z"; a missing method logs "jni:此方法不存在" and answers false.
    static bool callJavaStaticGetbool(const char* name);

    // The exit question was answered yes: "sendMSG_CloseApp" ("()V"). False when
    // the host has no such method (the game then closes itself).
    static bool callJavaCloseApp();
    // The more-apps board: the host opens its list of the maker's apps.
    static void callJavaToMore();
};
