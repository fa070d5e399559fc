package org.libsdl.app;

import android.app.Activity;
import android.view.ViewGroup;

// The members of SDL's activity (2.26.5) that the host uses.
public class SDLActivity extends Activity {
    protected static ViewGroup mLayout;

    protected String[] getLibraries() { return new String[] {"SDL2", "main"}; }
}
