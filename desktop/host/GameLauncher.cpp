#include "desktop/host/GameLauncher.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/DesktopRunner.h"
#include "game/app/GameApp.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"

bool GameLauncher::takeHostOptions(std::vector<std::string>& args, DesktopHost::Options& out,
                                   std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--photo") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--photo needs a picture file";
                return false;
            }
            out.photoPath = args[++i];
            if (!eng::FileUtils::isAbsolutePath(out.photoPath)) {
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

int GameLauncher::run(int argc, char** argv, const std::string& defaultAssetsDir) {
    std::vector<std::string> args(argv, argv + argc);
    DesktopHost::Options hostOptions = DesktopHost::defaultOptions();
    std::string error;
    eng::DesktopOptions options;
    std::vector<const char*> engineArgs;
    bool parsed = takeHostOptions(args, hostOptions, error);
    if (parsed) {
        for (const std::string& arg : args) engineArgs.push_back(arg.c_str());
        parsed = eng::DesktopOptions::parse(static_cast<int>(engineArgs.size()), engineArgs.data(), options,
                                            error);
    }
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s  --photo FILE      the picture the camera returns\n", error.c_str(),
                     eng::DesktopOptions::usage(argv[0]).c_str());
        return 2;
    }
    if (options.assetsDir.empty() && eng::FileUtils::getInstance()->isDirectoryExist(defaultAssetsDir))
        options.assetsDir = defaultAssetsDir;
    hostOptions.scripted = !options.scriptFile.empty();

    int status = 1;
    {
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
        eng::Director::destroyInstance();
        Host::setCurrent(nullptr);
    }
    return status;
}
