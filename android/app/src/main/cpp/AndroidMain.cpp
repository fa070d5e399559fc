// The game's entry on Android. SDL's activity loads libSDL2.so and this
// library (JNI_OnLoad installs the JNI host), makes the GL ES 2 surface and
// calls SDL_main on its own thread; from there the desktop runner's loop runs
// the game: the same window view, touches, Back key and frame pacing.
#include <SDL2/SDL.h>
#include <SDL2/SDL_main.h>

#include <memory>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/JavaHttpBackend.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/platform/SdlAssetReader.h"
#include "engine/platform/SdlStorage.h"
#include "game/app/GameApp.h"
#include "game/platform/NativeCallIns.h"

extern "C" int SDL_main(int /*argc*/, char* /*argv*/[]) {
    // Back reaches the game as its Back key instead of closing the activity;
    // the game asks its exit question itself.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Keep the loop running while paused, so the background event arrives (and
    // the game saves) at once instead of after the return to the foreground.
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::log("android: SDL: %s", SDL_GetError());
        return 1;
    }

    // Assets from the APK through SDL's streams; settings, downloads and shots in internal storage.
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->setSearchPaths({""});
    files->setAssetReader(std::make_shared<eng::SdlAssetReader>());
    const std::string storage = eng::SdlStorage::internalPath();
    if (!storage.empty()) files->setWritablePath(storage);
    eng::HttpClient::setBackendFactory([] { return std::make_unique<eng::JavaHttpBackend>(); });

    eng::DesktopOptions options;
    options.backend = eng::DesktopOptions::Backend::Window;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        options.width = mode.w;
        options.height = mode.h;
    }
    options.vsync = true;

    int status = 1;
    {
        // The process may outlive the activity and run SDL_main again: everything starts afresh.
        NativeCallIns::resetClosedApp();
        GameApp app;
        eng::DesktopRunner runner(options);
        if (runner.setUp("Tuppo")) {
            // The system ending the app saves as a confirmed exit does.
            runner.setCloseHandler([] { NativeCallIns::closeApp(); });
            status = runner.run(app);
        }
        eng::Director::destroyInstance();
    }
    eng::HttpClient::setBackendFactory(nullptr);
    return status;
}
