// The desktop executable: the same code as on the phone, in a window, headless
// (scripted visits and screenshots) or with no GL at all.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "TestScene.h"
#include "desktop/host/GameLauncher.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/DesktopRunner.h"

namespace {

// `--test-scene` shows the engine's test scene (every node type) instead of the game.
class TestApp : public eng::Application {
public:
    // Asks for 60 frames a second. Returns false when the scene cannot be created, so the director
    // never runs without one.
    bool applicationDidFinishLaunching() override {
        eng::Director* director = eng::Director::getInstance();
        director->setAnimationInterval(1.0 / 60.0);
        TestScene* scene = TestScene::create();
        if (!scene) return false;
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { eng::log("test scene: entered the background"); }
    void applicationWillEnterForeground() override { eng::log("test scene: back in the foreground"); }
};

}  // namespace

// Exit status: 2 for a bad command line (usage goes to stderr), 1 when the paths cannot be
// resolved or the runner's set-up fails, otherwise what the runner returns.
int runTestScene(int argc, char** argv) {
    eng::DesktopOptions options;
    std::string error;
    if (!eng::DesktopOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), eng::DesktopOptions::usage(argv[0]).c_str());
        return 2;
    }
    // A directory from the options wins. The built-in one fills the gap only if it exists, and
    // must be set before resolvePaths() reads the options.
    if (options.assetsDir.empty() &&
        eng::FileUtils::getInstance()->isDirectoryExist(TUPPO_DEFAULT_ASSETS_DIR)) {
        options.assetsDir = TUPPO_DEFAULT_ASSETS_DIR;
    }
    if (!eng::DesktopOptions::resolvePaths(options, error)) {
        std::fprintf(stderr, "tuppo: cannot start: %s\n", error.c_str());
        return 1;
    }
    TestApp app;
    int status = 1;
    {
        eng::DesktopRunner runner(options);
        if (runner.setUp("tuppo")) status = runner.run(app);
        // Runs while the runner is still alive; the runner's own destructor follows at the end of
        // this inner block.
        eng::Director::destroyInstance();
    }
    return status;
}

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    auto testScene = std::find_if(args.begin(), args.end(),
                                  [](const char* arg) { return std::string(arg) == "--test-scene"; });
    if (testScene != args.end()) {
        // Taken out so that the option parser does not meet it. Only the first occurrence goes;
        // the game path below gets the untouched argc and argv.
        args.erase(testScene);
        return runTestScene(static_cast<int>(args.size()), args.data());
    }
    return GameLauncher::run(argc, argv, TUPPO_DEFAULT_ASSETS_DIR);
}
