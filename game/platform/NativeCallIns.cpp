/*
 * Turns the host's calls into work queued for the engine's main thread, with arguments captured by
 * value because the caller's strings may be gone when the work runs. The two photo calls pick
 * their receiver at that later moment: a handler set directly wins over the routes of the drawing
 * pages. One mutex guards handlers and routes, as they may be set from another thread than the one
 * that reads them.
 */
#include "game/platform/NativeCallIns.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/umeng/MobClickCpp.h"

namespace {

std::atomic<bool> g_closedApp{false};
// std::mutex has a constexpr constructor, so the lock is ready even when setPhotoRoutes runs while
// the program loads.
std::mutex g_handlerMutex;
std::function<void(const std::string&)> g_photoPicked;
std::function<void(const std::string&, int)> g_takePhotoEnd;
// The drawing pages' receivers (their folder installs them); a test handler goes first.
// Installed while the program loads, possibly before this file's globals are built,
// hence kept in a function.
struct PhotoRoutes {
    std::function<void(const std::string&)> picked;
    std::function<void(const std::string&, int)> taken;
};
PhotoRoutes& photoRoutes() {
    static PhotoRoutes routes;
    return routes;
}

void onMainThread(std::function<void()> work) {
    eng::Director::getInstance()->performFunctionInMainThread(std::move(work));
}

}  // namespace

void NativeCallIns::playMovieEnd() {
    onMainThread([] {
        // A second end (no front pending) does nothing.
        if (ANDROIDPlayMovie* front = ANDROIDPlayMovie::sharePlayer()) front->moviePlayEnd();
    });
}

void NativeCallIns::closeApp() {
    onMainThread([] {
        // Analytics and the background step come before the engine is ended, and the application
        // step is skipped when there is no application.
        umeng::MobClickCpp::end();
        if (eng::Application* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
        eng::Director::getInstance()->end();
        // Stored last, so true means that all the steps above have been called.
        g_closedApp.store(true);
    });
}

bool NativeCallIns::hasClosedApp() {
    return g_closedApp.load();
}

void NativeCallIns::resetClosedApp() {
    g_closedApp.store(false);
}

void NativeCallIns::cancelCloseApp() {
    onMainThread([] { eng::Director::getInstance()->resume(); });
}

void NativeCallIns::saveUserName(const std::string& name) {
    onMainThread([name] {
        eng::UserDefault* store = eng::UserDefault::getInstance();
        store->setStringForKey("username", name);
        // Writes the name out now instead of leaving it to a later flush.
        store->flush();
    });
}

void NativeCallIns::photoPicked(const std::string& path) {
    onMainThread([path] {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard<std::mutex> lock(g_handlerMutex);
            // Setting an empty handler through setPhotoPickedHandler brings the drawing pages'
            // route back into use.
            handler = g_photoPicked ? g_photoPicked : photoRoutes().picked;
        }
        // Called on a copy, with the lock already released, so a handler may set handlers itself
        // without locking the mutex twice.
        if (handler) {
            handler(path);
        } else {
            eng::log("NativeCallIns: no drawing page takes the picked photo");
        }
    });
}

void NativeCallIns::takePhotoEnd(const std::string& path, int frameIndex) {
    // Returns on the calling thread, before anything is logged or queued.
    if (path.empty()) return;
    eng::log("%s==========================", path.c_str());
    onMainThread([path, frameIndex] {
        std::function<void(const std::string&, int)> handler;
        {
            std::lock_guard<std::mutex> lock(g_handlerMutex);
            // Same choice as in photoPicked: the direct handler first, then the route.
            handler = g_takePhotoEnd ? g_takePhotoEnd : photoRoutes().taken;
        }
        if (handler) {
            handler(path, frameIndex);
        } else {
            eng::log("NativeCallIns: no drawing page takes the photo taken");
        }
    });
}

void NativeCallIns::setPhotoPickedHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_photoPicked = std::move(handler);
}

void NativeCallIns::setTakePhotoEndHandler(std::function<void(const std::string&, int)> handler) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_takePhotoEnd = std::move(handler);
}

// Both routes change under one lock, so a reader never sees them half replaced. Empty functions
// take the routes away.
void NativeCallIns::setPhotoRoutes(std::function<void(const std::string&)> picked,
                                   std::function<void(const std::string&, int)> taken) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    photoRoutes().picked = std::move(picked);
    photoRoutes().taken = std::move(taken);
}
