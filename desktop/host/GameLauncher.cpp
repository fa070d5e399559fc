/*
 * Starts the game on the desktop: splits the command line between host and engine, checks the
 * assets folder, then builds and runs the host, the game and the engine's runner. takeHostOptions
 * must come first, because it removes the host's option before the engine parses the rest.
 * Problems travel as text in `error`; run prints them and returns 2 for a bad command line or 1
 * when the game cannot start.
 */
#include "desktop/host/GameLauncher.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/DesktopRunner.h"
#include "game/app/GameApp.h"
#include "game/app/Resourses.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"

// `args` is replaced only on success; after an error it still holds the full list.
bool GameLauncher::takeHostOptions(std::vector<std::string>& args, DesktopHost::Options& out,
                                   std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--photo") {
            // An empty name is refused too, because an empty photoPath means "no picture given" to
            // the host.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--photo needs a picture file";
                return false;
            }
            out.photoPath = args[++i];
            if (!eng::FileUtils::isAbsolutePath(out.photoPath)) {
                // realpath allocates the result, so it is freed here. For a file that does not
                // exist it returns null and the path stays as typed.
                char* absolute = realpath(out.photoPath.c_str(), nullptr);
                if (absolute) {
                    out.photoPath = absolute;
                    free(absolute);
                }
            }
        } else {
            rest.push_back(args[i]);
        }
    }
    args.swap(rest);
    return true;
}

bool GameLauncher::checkAssets(const std::string& assetsDir, std::string& error) {
    std::vector<std::string> paths;
    const Resourses* res = Resourses::getInstance();
    // Reads a group as an array of `count` C strings. This holds only while the group consists of
    // nothing but such pointers and its count constant matches, so change both together.
    auto addGroup = [&paths](const void* group, int count) {
        const auto* entries = static_cast<const char* const*>(group);
        for (int i = 0; i < count; ++i) paths.emplace_back(entries[i]);
    };
    addGroup(&res->image, Resourses::kImageCount);
    addGroup(&res->plist, Resourses::kPlistCount);
    addGroup(&res->audio, Resourses::kAudioCount);
    paths.emplace_back(res->font);
    paths.emplace_back(res->moreAppsData);
    int missing = 0;
    std::string first;
    for (const std::string& path : paths) {
        struct stat st;
        // Only a regular file counts; a directory with the right name is reported missing.
        if (::stat((assetsDir + "/" + path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) continue;
        if (missing++ == 0) first = path;
    }
    if (missing == 0) return true;
    error = "the assets folder '" + assetsDir + "' is incomplete: " + std::to_string(missing) + " of " +
            std::to_string(paths.size()) + " files missing, " + first +
            " first (tools/assets/generate.sh makes them)";
    return false;
}

int GameLauncher::run(int argc, char** argv, const std::string& defaultAssetsDir) {
    std::vector<std::string> args(argv, argv + argc);
    DesktopHost::Options hostOptions = DesktopHost::defaultOptions();
    std::string error;
    eng::DesktopOptions options;
    std::vector<const char*> engineArgs;
    bool parsed = takeHostOptions(args, hostOptions, error);
    if (parsed) {
        // These pointers lead into the strings of `args`, which must not change while engineArgs
        // is in use.
        for (const std::string& arg : args) engineArgs.push_back(arg.c_str());
        parsed = eng::DesktopOptions::parse(static_cast<int>(engineArgs.size()), engineArgs.data(), options,
                                            error);
    }
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s  --photo FILE      the picture the camera returns\n", error.c_str(),
                     eng::DesktopOptions::usage(argv[0]).c_str());
        return 2;
    }
    // The default folder is used only when no folder was given and it exists.
    if (options.assetsDir.empty() && eng::FileUtils::getInstance()->isDirectoryExist(defaultAssetsDir))
        options.assetsDir = defaultAssetsDir;
    // Without its pictures the game is a blank screen, without its data
    // directory it forgets everything: neither starts a window.
    if (options.assetsDir.empty()) {
        error = "no assets folder (pass --assets DIR)";
    } else if (eng::DesktopOptions::resolvePaths(options, error)) {
        // The returned bool is not needed: a missing file leaves its message in `error`, which is
        // tested next.
        checkAssets(options.assetsDir, error);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "tuppo: cannot start: %s\n", error.c_str());
        return 1;
    }
    hostOptions.scripted = !options.scriptFile.empty();

    // Stays 1 when setUp fails, so a window that could not be opened gives a failing exit status.
    int status = 1;
    {
        // Destruction runs in reverse order: runner, game, then host, so the host outlives both
        // users.
        DesktopHost host(hostOptions);
        Host::setCurrent(&host);
        GameApp app;
        eng::DesktopRunner runner(options);
        if (runner.setUp("Tuppo")) {
            host.attachScript(runner.getScript());
            host.watchDroppedFiles();
            // Closing the window is a confirmed exit.
            runner.setCloseHandler([] { NativeCallIns::closeApp(); });
            status = runner.run(app);
            // The end of a script, `quit` or a closed window leave as a confirmed exit does.
            host.finish();
        }
        // The Director goes while host, game and runner are still alive, so scenes being torn down
        // can still reach them.
        eng::Director::destroyInstance();
        Host::setCurrent(nullptr);
    }
    return status;
}
