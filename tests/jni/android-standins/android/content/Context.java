package android.content;

import android.content.res.Resources;

import java.io.File;

public class Context {
    public Resources getResources() { return new Resources(); }
    public String getPackageName() { return "com.varnelo.tuppo"; }
    public final String getString(int resId) { return ""; }
    public final <T> T getSystemService(Class<T> serviceClass) { return null; }
    public File getExternalFilesDir(String type) { return null; }
}
