#pragma once

#include <string>
#include <vector>

#include "desktop/host/DesktopHost.h"

// The desktop executable's main: the real launch of the game (GameApp) with
// the desktop host, on the backend the options ask for. Options are those of
// the engine's desktop runner plus the host's own:
//   --photo FILE   the picture "sendMSG_TakePhoto" answers with
// A script (--script) makes the host scripted: no intro, no dialogs, nothing opened.
class GameLauncher {
public:
    // Returns the process exit status.
    static int run(int argc, char** argv, const std::string& defaultAssetsDir);

    // True when every file of the asset catalogue is under `assetsDir`;
    // otherwise false with a message naming the first missing one.
    static bool checkAssets(const std::string& assetsDir, std::string& error);

    // Removes the host's options from argv (into `out`); false with a message for a bad one.
    static bool takeHostOptions(std::vector<std::string>& args, DesktopHost::Options& out,
                                std::string& error);
};
