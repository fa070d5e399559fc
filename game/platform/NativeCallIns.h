#pragma once

#include <functional>
#include <string>

// What the host's call-ins do. The host may call from any of its threads, so
// each one only queues its work to the engine's main thread (run at the start
// of the next Director step) and returns. The JNI exports and the desktop host
// both come through here.
class NativeCallIns {
public:
    // The intro movie has ended: the pending movie front runs its scene.
    static void playMovieEnd();
    // The exit question was answered yes (the game's own, or a host's): analytics end,
    // save everything, end the engine.
    static void closeApp();
    // A host's own exit question was declined: the engine resumes its scene updates.
    static void cancelCloseApp();
    // Stores the name under "username" and flushes.
    static void saveUserName(const std::string& name);
    // A photo for the open drawing page.
    static void photoPicked(const std::string& path);
    // A photo taken for the drawing chooser; an empty path is ignored.
    static void takePhotoEnd(const std::string& path, int frameIndex);

    // True once the confirmed exit has run (saved and ended); hosts use it to
    // avoid saving twice when their run loop ends.
    static bool hasClosedApp();
    static void resetClosedApp();

    // Without a handler the photos go to the drawing pages (chooser and page
    // alive); a handler (tests) takes them instead. Handlers run on the main thread.
    static void setPhotoPickedHandler(std::function<void(const std::string&)> handler);
    static void setTakePhotoEndHandler(std::function<void(const std::string&, int)> handler);
    // Where the drawing pages take their photos: set by their folder when it
    // registers its pages (this folder links below them).
    static void setPhotoRoutes(std::function<void(const std::string&)> picked,
                               std::function<void(const std::string&, int)> taken);
};
