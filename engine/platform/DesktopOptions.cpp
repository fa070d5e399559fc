/*
 * Turns the command line into a DesktopOptions and gets its folders ready. parse fills the fields
 * without touching the disk; resolvePaths then makes the two folders absolute, creates the data
 * directory and tries a write in it. Both stop at the first problem and return false with a
 * message in error. The script path stays as typed.
 */
#include "engine/platform/DesktopOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/FileUtils.h"

namespace eng {

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    // The last %c catches leftovers: "1280x720" converts three items, "1280x720p" four and "1280x"
    // two, so just the first passes. On failure w and h keep their values.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

// Works on the text, so the path need not exist: from /work, "data/../saves/" becomes
// "/work/saves". The root keeps its slash, and on an error the path comes back as given.
std::string absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Creates the directory and its parents; the reason in `why` on failure.
bool makeDirectories(const std::string& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories also returns false when the directory is already there, so the error code
    // decides.
    if (ec) {
        why = ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        why = "not a directory";
        return false;
    }
    return true;
}

// Writes and removes a probe file: permissions alone do not tell (read-only
// mounts, full disks).
bool canWrite(const std::string& dir, std::string& why) {
    // The process id keeps two running copies from removing each other's probe.
    const std::string probe = dir + "/.tuppo-write-probe-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, "ok", 2) == 2;
    // Read before close and unlink, which may change errno.
    if (!written) why = std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return written;
}

}  // namespace

bool DesktopOptions::resolvePaths(DesktopOptions& options, std::string& error) {
    if (!options.assetsDir.empty()) {
        options.assetsDir = absolute(options.assetsDir);
        struct stat st;
        if (::stat(options.assetsDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "the assets folder '" + options.assetsDir + "' does not exist";
            return false;
        }
    }
    if (options.dataDir.empty()) {
        // Filled in before the steps below, so the default directory is made absolute, created and
        // probed like a given one.
        options.dataDir = FileUtils::getInstance()->getWritablePath();
    }
    options.dataDir = absolute(options.dataDir);
    std::string why;
    if (!makeDirectories(options.dataDir, why)) {
        error = "the data directory '" + options.dataDir + "' cannot be created (" + why + ")";
        return false;
    }
    if (!canWrite(options.dataDir, why)) {
        error = "the data directory '" + options.dataDir + "' cannot be written (" + why + ")";
        return false;
    }
    return true;
}

bool DesktopOptions::parse(int argc, const char* const* argv, DesktopOptions& out, std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse remains. After a failure out holds
    // the options read up to that point.
    out = DesktopOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, which the loop then steps past. The next argument is taken
        // whatever it looks like: "--assets --headless" names a folder "--headless".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        // Sets the size and not the backend, so it also sizes a headless view. Of several backend
        // options the last one counts.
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
            // "10x" stops at the x and is refused. The empty string needs its own test because end
            // then also points at a terminator.
            if (v.empty() || *end != '\0' || out.frames < 0) {
                error = "--frames wants a count, not " + v;
                return false;
            }
        } else if (arg == "--no-vsync") {
            out.vsync = false;
        } else if (arg == "--fixed-step") {
            out.fixedStep = true;
        } else if (arg == "--png-textures") {
            out.pngTextures = true;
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
           "       [--script FILE] [--frames N] [--no-vsync] [--fixed-step]\n"
           "       [--png-textures]\n";
}

}  // namespace eng
