package com.varnelo.tuppo;

/** A host activity without any of the game's methods (an older host). */
public final class BareActivity {
    private BareActivity() {}

    public static void unrelated() {}
}
