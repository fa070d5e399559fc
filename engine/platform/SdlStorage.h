#pragma once

#include <string>

namespace eng {

// The app's private writable directory as SDL gives it: on Android the
// internal storage path (/data/data/<package>/files, removed with the app),
// elsewhere SDL's per-user preference directory. Always ends in "/" and
// exists; "" (logged) when SDL has none.
class SdlStorage {
public:
    static std::string internalPath();
};

}  // namespace eng
