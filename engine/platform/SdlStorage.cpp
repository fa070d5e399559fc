/*
 * Asks SDL for the app's writable directory, gives it a trailing slash and makes sure it exists
 * before handing it out.
 */
#include "engine/platform/SdlStorage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_system.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace eng {

std::string SdlStorage::internalPath() {
    std::string path;
#ifdef __ANDROID__
    if (const char* internal = SDL_AndroidGetInternalStoragePath()) path = internal;
#else
    if (char* pref = SDL_GetPrefPath("varnelo", "tuppo")) {
        // The text is copied first, because SDL's buffer is ours to free.
        path = pref;
        SDL_free(pref);
    }
#endif
    if (path.empty()) {
        log("SdlStorage: no writable directory: %s", SDL_GetError());
        return path;
    }
    if (path.back() != '/') path += '/';
    if (!FileUtils::getInstance()->createDirectory(path)) {
        log("SdlStorage: cannot create '%s'", path.c_str());
        return std::string();
    }
    return path;
}

}  // namespace eng
