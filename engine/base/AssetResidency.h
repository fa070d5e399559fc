#pragma once

#include <cstddef>
#include <functional>

namespace eng {

// Whether every asset file can be read at once. On the desktop and the phone
// they always can. The browser build fetches them into its in-memory file
// system after start-up, and a file read before its bytes are there would need
// a synchronous request (which the offline copy does not reliably answer), so
// pages that are about to open ask here first and wait.
class AssetResidency {
public:
    struct Progress {
        std::size_t pending = 0;  // files still on their way
        std::size_t total = 0;    // files of the asset folder
    };
    // Reports the progress and makes sure the fetch is under way. Set by the
    // browser host (and by tests); without one every file is always there.
    using Source = std::function<Progress()>;
    static void setSource(Source source);
    static Progress progress();
    static bool isComplete() { return progress().pending == 0; }
};

}  // namespace eng
