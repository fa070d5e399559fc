// The Android entry point (android/app/src/main/cpp/AndroidMain.cpp) run on
// the desktop: SDL's offscreen video instead of the phone's surface, the
// assets folder as the working directory standing in for the APK's asset root
// (SDL opens relative names there, as it opens APK assets on the phone), and
// no JVM (host messages are dropped, HTTP has no backend). It shows that the
// entry sets up files, storage and HTTP, launches the game to its home screen,
// runs its frames and saves into SDL's storage directory when SDL reports the
// end. (Here the disk sees the working directory too, so FileUtils finds the
// assets before asking SDL; the SDL reader itself is SdlAssetReaderTest's.)
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/platform/SdlStorage.h"
#include "engine/render/TextureCache.h"
#include "game/platform/NativeCallIns.h"

extern "C" int SDL_main(int argc, char* argv[]);

namespace {

namespace fs = std::filesystem;

TEST(AndroidMainSmokeTest, LaunchesFromSdlStreamsRunsFramesAndSavesOnQuit) {
    const fs::path home =
        fs::path(::testing::TempDir()) / ("tuppo-android-main-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TUPPO_AUDIO", "silent", 1);
    const fs::path cwd = fs::current_path();
    fs::current_path(TUPPO_ASSETS_DIR);

    // Frame-driven: the end of the intro after a few frames, then SDL's quit.
    int frames = 0;
    bool sceneRan = false;
    std::size_t textures = 0;
    eng::Director* director = eng::Director::getInstance();
    std::function<void()> tick = [&] {
        ++frames;
        if (frames == 3) NativeCallIns::playMovieEnd();
        if (frames == 90) {
            sceneRan = eng::Director::getInstance()->getRunningScene() != nullptr;
            textures = eng::TextureCache::getInstance()->getCachedTextureCount();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return;
        }
        eng::Director::getInstance()->performFunctionInMainThread(tick);
    };
    director->performFunctionInMainThread(tick);

    char name[] = "tuppo";
    char* argv[] = {name, nullptr};
    const int status = SDL_main(1, argv);
    fs::current_path(cwd);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(frames, 90);
    EXPECT_TRUE(sceneRan);
    // The loading scene's pictures came through the SDL reader.
    EXPECT_GT(textures, 0u);
    EXPECT_TRUE(NativeCallIns::hasClosedApp());

    // The quit saved into SDL's storage directory.
    const std::string storage = eng::SdlStorage::internalPath();
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(storage.rfind(home.string(), 0), 0u) << storage;
    EXPECT_TRUE(fs::exists(storage + "settings.xml"));
    eng::UserDefault::destroyInstance();
    eng::UserDefault::setStorePath(storage + "settings.xml");
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("total_score"), 100);
    eng::UserDefault::destroyInstance();
    eng::FileUtils::destroyInstance();
    fs::remove_all(home);
}

}  // namespace
