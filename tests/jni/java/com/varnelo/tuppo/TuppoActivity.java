package com.varnelo.tuppo;

import com.varnelo.nativetools.AndroidToolsForNative;

import java.util.ArrayList;
import java.util.List;

/**
 * Stand-in of the host activity for the JVM test: the same static methods,
 * names and signatures as android/.../TuppoActivity.java, each recording the
 * call instead of touching Android.
 */
public final class TuppoActivity {
    private static final List<String> calls = new ArrayList<>();
    private static String lastString;
    public static volatile boolean networkOk;

    private TuppoActivity() {}

    private static synchronized void record(String call) {
        calls.add(call);
    }

    private static synchronized void recordString(String call, String text) {
        calls.add(call + "|" + text);
        lastString = text;
    }

    public static void sendMSG_PlayVedio() { record("sendMSG_PlayVedio()V"); }

    public static void sendMSG_ColoseAPPDialog() { record("sendMSG_ColoseAPPDialog()V"); }

    public static void sendMSG_CloseApp() { record("sendMSG_CloseApp()V"); }

    public static void sendMSG_toMore() { record("sendMSG_toMore()V"); }

    public static void sendMSG_showAD() { record("sendMSG_showAD()V"); }

    public static void sendMSG_TakePhoto() { record("sendMSG_TakePhoto()V"); }

    public static void sendMSG_DownApp(String app) { recordString("sendMSG_DownApp(Ljava/lang/String;)V", app); }

    public static void sendMSG_OpenURL(String url) { recordString("sendMSG_OpenURL(Ljava/lang/String;)V", url); }

    public static void sendMSG_UmengAnalytics(String name, int type) {
        recordString("sendMSG_UmengAnalytics(Ljava/lang/String;I)V|" + type, name);
    }

    public static boolean isNetWorkOk() {
        record("isNetWorkOk()Z");
        return networkOk;
    }

    /** Every call so far, oldest first; the record is emptied. */
    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    public static synchronized String lastString() { return lastString; }

    /**
     * Calls every native call-in from a new Java thread, as a host would from
     * its UI thread, and waits for it. Returns the errors met ("" if none).
     */
    public static String callInsFromJavaThread(final String userName, final boolean close) throws InterruptedException {
        final StringBuilder errors = new StringBuilder();
        Thread thread = new Thread(() -> {
            try {
                AndroidToolsForNative.nativePlayMovieEnd();
                AndroidToolsForNative.nativeSaveUserName(userName);
                AndroidToolsForNative.nativeTakePhotoEnd("/sdcard/photo.jpg", 3);
                AndroidToolsForNative.nativeTakePhotoEnd("", 9);
                AndroidToolsForNative.nativePhotoPicked("/sdcard/picked.jpg");
                AndroidToolsForNative.nativeCancleCloseApp();
                if (close) AndroidToolsForNative.nativeCloseApp();
            } catch (Throwable t) {
                errors.append(t);
            }
        }, "host-ui");
        thread.start();
        thread.join();
        return errors.toString();
    }
}
