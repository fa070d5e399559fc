package android.widget;

import android.content.Context;
import android.media.MediaPlayer;
import android.net.Uri;
import android.view.View;

public class VideoView extends View {
    public VideoView(Context context) {}
    public void setVideoURI(Uri uri) {}
    public void setOnCompletionListener(MediaPlayer.OnCompletionListener l) {}
    public void setOnErrorListener(MediaPlayer.OnErrorListener l) {}
    public void start() {}
    public void stopPlayback() {}
}
