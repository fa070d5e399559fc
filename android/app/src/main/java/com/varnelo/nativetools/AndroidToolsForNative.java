package com.varnelo.nativetools;

/**
 * The game library's call-ins. The host may call them from any thread: each
 * one only queues its work to the engine's main thread and returns.
 */
public final class AndroidToolsForNative {
    private AndroidToolsForNative() {}

    /** The intro movie has ended: the first scene runs. */
    public static native void nativePlayMovieEnd();

    /** The exit dialog was confirmed: save everything and end. */
    public static native void nativeCloseApp();

    /** The exit dialog was declined: the game goes on. */
    public static native void nativeCancleCloseApp();

    /** A user name to keep in the settings store. */
    public static native void nativeSaveUserName(String name);

    /** A photo picked for the open drawing page. */
    public static native void nativePhotoPicked(String path);

    /** A photo taken for the drawing chooser, with the frame it belongs to. */
    public static native void nativeTakePhotoEnd(String path, int frameIndex);
}
