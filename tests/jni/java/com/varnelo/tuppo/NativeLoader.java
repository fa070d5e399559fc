package com.varnelo.tuppo;

/**
 * Loads the game library from a class of the application's class loader, as
 * System.loadLibrary does in the real activity: JNI_OnLoad then sees this loader.
 */
public final class NativeLoader {
    private NativeLoader() {}

    public static void load(String path) {
        System.load(path);
    }
}
