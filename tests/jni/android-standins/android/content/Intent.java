package android.content;

import android.net.Uri;
import android.os.Parcelable;

public class Intent {
    public static final String ACTION_VIEW = "android.intent.action.VIEW";
    public static final int FLAG_GRANT_WRITE_URI_PERMISSION = 2;

    public Intent(String action) {}
    public Intent(String action, Uri uri) {}
    public Intent putExtra(String name, Parcelable value) { return this; }
    public Intent addFlags(int flags) { return this; }
}
