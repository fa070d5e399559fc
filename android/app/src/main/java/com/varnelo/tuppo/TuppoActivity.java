package com.varnelo.tuppo;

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
import android.widget.VideoView;

import androidx.core.content.FileProvider;

import com.varnelo.nativetools.AndroidToolsForNative;

import org.json.JSONException;
import org.json.JSONObject;
import org.libsdl.app.SDLActivity;

import java.io.File;

/**
 * The host activity around the game library. SDL's activity gives the GL ES 2
 * surface, the game's thread with its frame loop, touches, the Back key and the
 * pause/resume events. The library calls the static sendMSG_... methods by name
 * from its thread; every one that touches the UI hops to the UI thread. Answers
 * go back through AndroidToolsForNative.
 *
 * Every address this class opens comes from the game, which has already shown
 * its parents' gate; the host never opens one on its own.
 */
public class TuppoActivity extends SDLActivity {
    private static final String TAG = "tuppo";
    private static final int REQUEST_TAKE_PHOTO = 1;
    private static final String PHOTO_PREFIX = "photo-";
    private static final String STATE_PHOTO = "pendingPhoto";

    private static TuppoActivity sActivity;
    private File mPhotoFile;

    /** libSDL2.so and libSDL2_mixer.so first; the game library, holding SDL_main, last. */
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_mixer", "tuppo"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        sActivity = this;
        // The camera may outlive this instance: its shot must still be found.
        String pending = savedInstanceState == null ? null : savedInstanceState.getString(STATE_PHOTO);
        if (pending != null) mPhotoFile = new File(pending);
    }

    @Override
    protected void onSaveInstanceState(Bundle outState) {
        super.onSaveInstanceState(outState);
        if (mPhotoFile != null) outState.putString(STATE_PHOTO, mPhotoFile.getAbsolutePath());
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
            if (activity == null) return;
            int movie = activity.getResources().getIdentifier("intro", "raw", activity.getPackageName());
            if (movie == 0 || mLayout == null) {
                AndroidToolsForNative.nativePlayMovieEnd();
                return;
            }
            final ViewGroup layout = mLayout;
            final VideoView video = new VideoView(activity);
            video.setVideoURI(Uri.parse("android.resource://" + activity.getPackageName() + "/" + movie));
            layout.addView(video, new ViewGroup.LayoutParams(ViewGroup.LayoutParams.MATCH_PARENT,
                    ViewGroup.LayoutParams.MATCH_PARENT));
            final boolean[] ended = {false};
            Runnable finish = () -> {
                if (ended[0]) return;
                ended[0] = true;
                layout.removeView(video);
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

    /** The older exit question of the host (the game now asks itself and sends sendMSG_CloseApp). */
    public static void sendMSG_ColoseAPPDialog() {
        onUi(() -> {
            final TuppoActivity activity = sActivity;
            if (activity == null) return;
            new AlertDialog.Builder(activity)
                    .setMessage(R.string.exit_question)
                    .setPositiveButton(R.string.exit_yes, (dialog, which) -> {
                        AndroidToolsForNative.nativeCloseApp();
                        activity.finish();
                    })
                    .setNegativeButton(R.string.exit_no,
                            (dialog, which) -> AndroidToolsForNative.nativeCancleCloseApp())
                    .setOnCancelListener(dialog -> AndroidToolsForNative.nativeCancleCloseApp())
                    .show();
        });
    }

    /** The child confirmed the game's exit question: save, end the game, close. */
    public static void sendMSG_CloseApp() {
        onUi(() -> {
            // Queued to the game's thread, which saves before its loop ends; SDL's
            // onDestroy waits for that thread, so the save is done before the process may go.
            AndroidToolsForNative.nativeCloseApp();
            TuppoActivity activity = sActivity;
            if (activity != null) activity.finish();
        });
    }

    /** The maker's other apps. */
    public static void sendMSG_toMore() {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            if (activity != null) activity.openAddress(activity.getString(R.string.more_apps_url));
        });
    }

    /** The video advertisement page. */
    public static void sendMSG_showAD() {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            if (activity != null) activity.openAddress(activity.getString(R.string.video_page_url));
        });
    }

    /** The camera; the photo goes back through nativeTakePhotoEnd, in a new file per shot. */
    public static void sendMSG_TakePhoto() {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            if (activity == null) return;
            File dir = activity.getExternalFilesDir(null);
            if (dir == null) {
                Log.w(TAG, "no storage for photos");
                return;
            }
            // A new name each time: the game's texture cache keeps pictures by path.
            activity.mPhotoFile = new File(dir, PHOTO_PREFIX + System.currentTimeMillis() + ".jpg");
            Uri output = FileProvider.getUriForFile(activity, activity.getPackageName() + ".photos",
                    activity.mPhotoFile);
            Intent intent = new Intent(MediaStore.ACTION_IMAGE_CAPTURE);
            intent.putExtra(MediaStore.EXTRA_OUTPUT, output);
            intent.addFlags(Intent.FLAG_GRANT_WRITE_URI_PERMISSION);
            try {
                activity.startActivityForResult(intent, REQUEST_TAKE_PHOTO);
            } catch (ActivityNotFoundException e) {
                Log.w(TAG, "no camera app");
                activity.mPhotoFile = null;
            }
        });
    }

    /** An app of the more-apps page: {"name":..., "url":..., "icon":...} on one line. */
    public static void sendMSG_DownApp(String app) {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            if (activity == null) return;
            try {
                activity.openAddress(new JSONObject(app).getString("url"));
            } catch (JSONException e) {
                Log.w(TAG, "sendMSG_DownApp: not an app description");
            }
        });
    }

    /** A banner's web address. */
    public static void sendMSG_OpenURL(String url) {
        onUi(() -> {
            TuppoActivity activity = sActivity;
            if (activity != null) activity.openAddress(url);
        });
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

    /** Shots before this one are no longer shown: only the newest stays on the device. */
    private void removeOlderPhotos(File keep) {
        File[] files = keep.getParentFile() == null ? null : keep.getParentFile().listFiles();
        if (files == null) return;
        for (File file : files) {
            String name = file.getName();
            if (!file.equals(keep) && name.startsWith(PHOTO_PREFIX) && name.endsWith(".jpg") && !file.delete()) {
                Log.w(TAG, "could not remove " + name);
            }
        }
    }

    @Override
    protected void onActivityResult(int requestCode, int resultCode, Intent data) {
        super.onActivityResult(requestCode, resultCode, data);
        if (requestCode != REQUEST_TAKE_PHOTO || mPhotoFile == null) return;
        File photo = mPhotoFile;
        mPhotoFile = null;
        if (resultCode == RESULT_OK && photo.length() > 0) {
            removeOlderPhotos(photo);
            AndroidToolsForNative.nativeTakePhotoEnd(photo.getAbsolutePath(), 0);
        } else if (photo.exists() && !photo.delete()) {
            Log.w(TAG, "could not remove the unused " + photo.getName());
        }
    }
}
