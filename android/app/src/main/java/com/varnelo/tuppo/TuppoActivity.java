package com.varnelo.tuppo;

import android.app.Activity;
import android.app.AlertDialog;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.ConnectivityManager;
import android.net.Network;
import android.net.NetworkCapabilities;
import android.net.Uri;
import android.os.Bundle;
import android.provider.MediaStore;
import android.util.Log;
import android.view.ViewGroup;
import android.widget.FrameLayout;
import android.widget.VideoView;

import androidx.core.content.FileProvider;

import com.varnelo.nativetools.AndroidToolsForNative;

import org.json.JSONException;
import org.json.JSONObject;

import java.io.File;

/**
 * The host activity around the game library. The library calls the static
 * sendMSG_... methods by name from its GL thread; every one that touches the
 * UI hops to the UI thread. Answers go back through AndroidToolsForNative.
 */
public class TuppoActivity extends Activity {
    private static final String TAG = "tuppo";
    private static final int REQUEST_TAKE_PHOTO = 1;

    static {
        System.loadLibrary("tuppo");
    }

    private static TuppoActivity sActivity;
    private FrameLayout mRoot;
    private File mPhotoFile;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        sActivity = this;
        mRoot = new FrameLayout(this);
        setContentView(mRoot);
    }

    @Override
    protected void onDestroy() {
        if (sActivity == this) sActivity = null;
        super.onDestroy();
    }

    private static void onUi(Runnable work) {
        TuppoActivity activity = sActivity;
        if (activity != null) activity.runOnUiThread(work);
    }

    /** The intro movie over the game view; its end starts the first scene. */
    public static void sendMSG_PlayVedio() {
        onUi(() -> {
            final TuppoActivity activity = sActivity;
            int movie = activity.getResources().getIdentifier("intro", "raw", activity.getPackageName());
            if (movie == 0) {
                AndroidToolsForNative.nativePlayMovieEnd();
                return;
            }
            final VideoView video = new VideoView(activity);
            video.setVideoURI(Uri.parse("android.resource://" + activity.getPackageName() + "/" + movie));
            activity.mRoot.addView(video, new FrameLayout.LayoutParams(ViewGroup.LayoutParams.MATCH_PARENT,
                    ViewGroup.LayoutParams.MATCH_PARENT));
            Runnable finish = () -> {
                activity.mRoot.removeView(video);
                AndroidToolsForNative.nativePlayMovieEnd();
            };
            video.setOnCompletionListener(player -> finish.run());
            video.setOnErrorListener((player, what, extra) -> {
                finish.run();
                return true;
            });
            // A tap skips the intro.
            video.setOnClickListener(view -> {
                video.stopPlayback();
                finish.run();
            });
            video.start();
        });
    }

    /** Back on the home screen: ask whether to quit. */
    public static void sendMSG_ColoseAPPDialog() {
        onUi(() -> new AlertDialog.Builder(sActivity)
                .setMessage(R.string.exit_question)
                .setPositiveButton(R.string.exit_yes, (dialog, which) -> {
                    AndroidToolsForNative.nativeCloseApp();
                    sActivity.finish();
                })
                .setNegativeButton(R.string.exit_no, (dialog, which) -> AndroidToolsForNative.nativeCancleCloseApp())
                .setOnCancelListener(dialog -> AndroidToolsForNative.nativeCancleCloseApp())
                .show());
    }

    /** The maker's other apps. */
    public static void sendMSG_toMore() {
        onUi(() -> sActivity.openAddress(sActivity.getString(R.string.more_apps_url)));
    }

    /** The video advertisement page. */
    public static void sendMSG_showAD() {
        onUi(() -> sActivity.openAddress(sActivity.getString(R.string.video_page_url)));
    }

    /** The camera; the photo goes back through nativeTakePhotoEnd. */
    public static void sendMSG_TakePhoto() {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            activity.mPhotoFile = new File(activity.getExternalFilesDir(null), "photo.jpg");
            Uri output = FileProvider.getUriForFile(activity, activity.getPackageName() + ".photos",
                    activity.mPhotoFile);
            Intent intent = new Intent(MediaStore.ACTION_IMAGE_CAPTURE);
            intent.putExtra(MediaStore.EXTRA_OUTPUT, output);
            intent.addFlags(Intent.FLAG_GRANT_WRITE_URI_PERMISSION);
            try {
                activity.startActivityForResult(intent, REQUEST_TAKE_PHOTO);
            } catch (ActivityNotFoundException e) {
                Log.w(TAG, "no camera app");
            }
        });
    }

    /** An app of the more-apps page: {"name":..., "url":..., "icon":...} on one line. */
    public static void sendMSG_DownApp(String app) {
        onUi(() -> {
            try {
                sActivity.openAddress(new JSONObject(app).getString("url"));
            } catch (JSONException e) {
                Log.w(TAG, "sendMSG_DownApp: not an app description");
            }
        });
    }

    /** A banner's web address. */
    public static void sendMSG_OpenURL(String url) {
        onUi(() -> sActivity.openAddress(url));
    }

    /** Analytics routed through the host: type 0 event, 1 page begins, 2 page ends. */
    public static void sendMSG_UmengAnalytics(String name, int type) {
        Log.i(TAG, "analytics " + type + " " + name);
    }

    /** True when the device has a usable network connection. */
    public static boolean isNetWorkOk() {
        TuppoActivity activity = sActivity;
        if (activity == null) return false;
        ConnectivityManager manager = activity.getSystemService(ConnectivityManager.class);
        if (manager == null) return false;
        Network network = manager.getActiveNetwork();
        NetworkCapabilities caps = network == null ? null : manager.getNetworkCapabilities(network);
        return caps != null && caps.hasCapability(NetworkCapabilities.NET_CAPABILITY_INTERNET);
    }

    private void openAddress(String address) {
        Uri uri = Uri.parse(address);
        String scheme = uri.getScheme();
        if (!"http".equals(scheme) && !"https".equals(scheme) && !"market".equals(scheme)) {
            Log.w(TAG, "refusing to open " + scheme + " address");
            return;
        }
        try {
            startActivity(new Intent(Intent.ACTION_VIEW, uri));
        } catch (ActivityNotFoundException e) {
            Log.w(TAG, "nothing can open " + address);
        }
    }

    @Override
    protected void onActivityResult(int requestCode, int resultCode, Intent data) {
        super.onActivityResult(requestCode, resultCode, data);
        if (requestCode == REQUEST_TAKE_PHOTO && resultCode == RESULT_OK && mPhotoFile != null) {
            AndroidToolsForNative.nativeTakePhotoEnd(mPhotoFile.getAbsolutePath(), 0);
        }
    }
}
