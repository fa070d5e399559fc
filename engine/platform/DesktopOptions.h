#pragma once

#include <string>

namespace eng {

// Command line of the desktop executable:
//   --window WxH      frame size (default 1280x720); a window unless --headless/--null-render
//   --headless        headless GL      --null-render   no GL at all
//   --assets DIR      asset root (search path)
//   --data-dir DIR    writable directory (settings, caches, logs)
//   --script FILE     a script of wait/tap/drag/key/shot/quit lines
//   --frames N        stop after N frames
//   --no-vsync        window: do not wait for the display
//   --fixed-step      window: 1/60 s of game time a frame and every frame drawn, as in
//                     scripts and headless runs (play in a window otherwise follows the
//                     real time and draws only frames that changed)
//   --png-textures    pictures from their PNGs even where the GL takes the compressed
//                     copies (to measure both)
struct DesktopOptions {
    enum class Backend { Window, Headless, Null };

    Backend backend = Backend::Window;
    int width = 1280;
    int height = 720;
    std::string assetsDir;
    std::string dataDir;
    std::string scriptFile;
    long long frames = -1;  // -1: until the game ends (or the script, headless)
    bool vsync = true;
    bool fixedStep = false;
    bool pngTextures = false;

    // False with a message for an unknown option or a bad value.
    static bool parse(int argc, const char* const* argv, DesktopOptions& out, std::string& error);
    static std::string usage(const std::string& program);

    // Makes the asset root and the writable directory absolute (relative to
    // the working directory at start), so later reads cannot resolve them
    // against the search path. An empty assetsDir stays empty; an empty
    // dataDir becomes the default writable directory. False with a message
    // when the asset root is not a directory, or the writable directory
    // cannot be created or written.
    static bool resolvePaths(DesktopOptions& options, std::string& error);
};

}  // namespace eng
