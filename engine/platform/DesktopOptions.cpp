#include "engine/platform/DesktopOptions.h"

#include <cstdio>
#include <cstdlib>

namespace eng {

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

}  // namespace

bool DesktopOptions::parse(int argc, const char* const* argv, DesktopOptions& out, std::string& error) {
    out = DesktopOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--window") {
            if (!value(v)) return false;
            if (!parseSize(v, out.width, out.height)) {
                error = "--window wants WIDTHxHEIGHT, not " + v;
                return false;
            }
        } else if (arg == "--headless") {
            out.backend = Backend::Headless;
        } else if (arg == "--null-render") {
            out.backend = Backend::Null;
        } else if (arg == "--assets") {
            if (!value(out.assetsDir)) return false;
        } else if (arg == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (arg == "--script") {
            if (!value(out.scriptFile)) return false;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            char* end = nullptr;
            out.frames = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || out.frames < 0) {
                error = "--frames wants a count, not " + v;
                return false;
            }
        } else if (arg == "--no-vsync") {
            out.vsync = false;
        } else if (arg == "--fixed-step") {
            out.fixedStep = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::string DesktopOptions::usage(const std::string& program) {
    return "usage: " + program +
           " [--window WxH | --headless | --null-render] [--assets DIR] [--data-dir DIR]\n"
           "       [--script FILE] [--frames N] [--no-vsync] [--fixed-step]\n";
}

}  // namespace eng
