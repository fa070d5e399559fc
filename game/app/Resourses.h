#pragma once

// The catalogue of asset paths the pages load by a fixed name. Paths are relative to the asset
// root and use forward slashes. The entries live in ResoursesList.inc, which the asset generator
// and checker read too.
//
// Members are plain `const char*` so the whole table is constant-initialised: it is complete
// before any other static initialiser or the engine can ask for it.
class Resourses {
public:
    struct Image {
#define RES_IMAGE(member, path) const char* member = path;
#define RES_PLIST(member, path)
#define RES_AUDIO(member, path)
#include "game/app/ResoursesList.inc"
#undef RES_IMAGE
#undef RES_PLIST
#undef RES_AUDIO
    };

    struct Plist {
#define RES_IMAGE(member, path)
#define RES_PLIST(member, path) const char* member = path;
#define RES_AUDIO(member, path)
#include "game/app/ResoursesList.inc"
#undef RES_IMAGE
#undef RES_PLIST
#undef RES_AUDIO
    };

    struct Audio {
#define RES_IMAGE(member, path)
#define RES_PLIST(member, path)
#define RES_AUDIO(member, path) const char* member = path;
#include "game/app/ResoursesList.inc"
#undef RES_IMAGE
#undef RES_PLIST
#undef RES_AUDIO
    };

    // The one shared catalogue of the process.
    static const Resourses* getInstance();

    const Image image{};
    const Plist plist{};
    const Audio audio{};

    // The TTF font of every text label and the more-apps data file.
    const char* const font = "fonts/fangzhengchuyuan.ttf";
    const char* const moreAppsData = "more/image/appinfodata.json";

    // Number of entries per group, for code that walks a group as an array of paths.
    static constexpr int kImageCount = sizeof(Image) / sizeof(const char*);
    static constexpr int kPlistCount = sizeof(Plist) / sizeof(const char*);
    static constexpr int kAudioCount = sizeof(Audio) / sizeof(const char*);
};
