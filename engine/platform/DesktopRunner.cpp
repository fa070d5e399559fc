/*
 * Builds the view for the chosen backend, then drives the Director frame by frame until the game,
 * the window, the script or a frame budget ends the run. setUp has to succeed before run, which
 * returns 1 without a view. Each pass polls events, lets the script act, steps the Director and
 * lets the script follow up. A window is then paced to the frame interval, while the other
 * backends go on at once.
 */
#include "engine/platform/DesktopRunner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Renderer.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/platform/SDLGLView.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureFormats.h"

namespace eng {

namespace {
// A "Vm...:  123 kB" line of /proc/self/status in MiB, -1 when it cannot be read.
double statusMiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double mib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        // The colon test keeps a name from matching a longer one that begins with it. strtod skips
        // the blanks and stops at the unit, so "VmRSS:   204800 kB" gives 200.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            mib = std::strtod(line + n + 1, nullptr) / 1024.0;
            break;
        }
    }
    std::fclose(f);
    return mib;
}
}  // namespace

DesktopRunner::DesktopRunner(const DesktopOptions& options) : _options(options) {}

DesktopRunner::~DesktopRunner() {
    safeRelease(_view);
}

bool DesktopRunner::setUp(const std::string& title) {
    auto* files = FileUtils::getInstance();
    if (!_options.assetsDir.empty()) files->setSearchPaths({_options.assetsDir});
    if (!_options.dataDir.empty()) {
        files->createDirectory(_options.dataDir);
        files->setWritablePath(_options.dataDir);
    }
    TextureFormats::setCompressedEnabled(!_options.pngTextures);
    switch (_options.backend) {
        case DesktopOptions::Backend::Window:
            _view = SDLGLView::create(title, _options.width, _options.height, true, _options.vsync);
            break;
        case DesktopOptions::Backend::Headless:
            _view = HeadlessGLView::create(_options.width, _options.height);
            break;
        case DesktopOptions::Backend::Null:
            _view = NullGLView::create(float(_options.width), float(_options.height));
            break;
    }
    if (!_view) {
        log("DesktopRunner: the %s backend is not available",
            _options.backend == DesktopOptions::Backend::Window ? "window" : "headless GL");
        return false;
    }
    // Holds the view for the life of the runner; the destructor gives this retain back.
    _view->retain();
    _view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(_view);

    if (auto* desktop = dynamic_cast<DesktopGLView*>(_view)) {
        _script.setShotHandlers([desktop] { desktop->requestCapture(); },
                                [this](const std::string& path) { return writeCapture(path); });
    }
    // "memory LABEL...": the texture cache and the process's memory at this point of a visit.
    _script.addCommand("memory", [](const std::vector<std::string>& args, bool run, std::string& error) {
        if (args.empty()) {
            error = "memory takes a label";
            return false;
        }
        // With run false the command just checks its arguments, so a script can be checked without
        // logging anything.
        if (!run) return true;
        std::string label;
        for (const std::string& word : args) label += (label.empty() ? "" : " ") + word;
        TextureCache* cache = TextureCache::getInstance();
        log("memory %s: %zu textures %.1f MiB (%s); resident %.1f MiB, peak %.1f MiB", label.c_str(),
            cache->getCachedTextureCount(), cache->getTotalTextureBytes() / 1048576.0,
            TextureFormats::takesAstc() ? "ASTC copies" : "PNGs", statusMiB("VmRSS"), statusMiB("VmHWM"));
        return true;
    });
    return true;
}

void DesktopRunner::setCloseHandler(std::function<void()> handler) {
    // Without an SDL window the handler is dropped.
    if (auto* window = dynamic_cast<SDLGLView*>(_view)) window->setCloseHandler(std::move(handler));
}

bool DesktopRunner::writeCapture(const std::string& path) {
    auto* desktop = dynamic_cast<DesktopGLView*>(_view);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // takeCapture yields a frame once, so a second call without a new request fails here.
    if (!desktop || !desktop->takeCapture(rgba, w, h)) return false;
    // The framebuffer's alpha is not what the screen shows; the shot is opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    Image image;
    if (!image.initWithRawData(rgba.data(), w, h)) return false;
    if (!image.saveToFile(path, true)) return false;
    log("shot %s (%d x %d)", path.c_str(), w, h);
    return true;
}

int DesktopRunner::run(Application& app) {
    if (!_view) return 1;
    const bool scripted = !_options.scriptFile.empty();
    // A relative script path means the caller's working directory, not the asset folders.
    std::string scriptPath = _options.scriptFile;
    if (scripted && !FileUtils::isAbsolutePath(scriptPath)) {
        char cwd[4096];
        // If getcwd fails, the path stays relative and loadFile gets it as typed.
        if (getcwd(cwd, sizeof cwd)) scriptPath = std::string(cwd) + "/" + scriptPath;
    }
    // Loaded before the launch, so a script that cannot be loaded ends the run before the game
    // starts.
    if (scripted && !_script.loadFile(scriptPath)) return 1;
    if (!app.applicationDidFinishLaunching()) {
        log("DesktopRunner: the application did not launch");
        return 1;
    }
    Director* director = Director::getInstance();
    const bool window = _options.backend == DesktopOptions::Backend::Window;
    long long budget = _options.frames;
    // A negative budget means no limit. Without a window to close or a script to finish, such a
    // run might never end.
    if (!window && !scripted && budget < 0) {
        budget = 600;
        log("DesktopRunner: no script and no --frames: stopping after %lld frames", budget);
    }
    // Play in a window follows the real time and leaves a still screen undrawn; scripts,
    // headless runs and --fixed-step keep one fixed tick and one drawn frame per step.
    const bool live = window && !scripted && !_options.fixedStep;
    director->setClock(live ? Director::Clock::RealTime : Director::Clock::Fixed);
    if (Renderer* renderer = director->getRenderer()) renderer->setDrawOnDemand(live);
    const auto interval = std::chrono::duration<double>(director->getAnimationInterval());
    auto next = std::chrono::steady_clock::now();
    constexpr int kStillFramesBeforeRest = 3;
    int stillFrames = 0;
    while (!director->isEnded() && !_view->windowShouldClose()) {
        _view->pollEvents();
        // Events, and below the script's commands, may end the game. Without asking again, one
        // more step would run after the end.
        if (director->isEnded()) break;
        if (scripted) _script.beforeFrame(float(director->getAnimationInterval()));
        if (director->isEnded()) break;
        director->step();
        if (scripted) _script.afterFrame();
        ++_framesRun;
        // Counts steps whether or not they were drawn, so a still screen in a window uses up the
        // budget too.
        if (budget >= 0 && _framesRun >= budget) break;
        // In a window the game stays open after its script has finished.
        if (scripted && !window && _script.isFinished()) break;
        if (window) {
            // vsync may be absent (a virtual display): keep the wall pace near the frame interval.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
            const bool still = live && !director->wasLastStepDrawn();
            stillFrames = still ? stillFrames + 1 : 0;
            const auto now = std::chrono::steady_clock::now();
            // The first two undrawn frames in a row are paced as usual and the third starts the
            // rest. Later ones rest too, until a drawn frame sets the count back to 0.
            if (stillFrames >= kStillFramesBeforeRest) {
                // Nothing moves: rest until a touch or a key, or for as long as the real-time
                // clock catches up in one step, so timers still fire on time.
                _view->waitForEvents(Director::kMaxStepSeconds);
                // The deadline starts anew, so the time spent resting does not count as lateness.
                next = std::chrono::steady_clock::now();
            } else if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                // A late frame is not made up for: at an interval of 16.7 ms, a frame of 50 ms is
                // followed by normally spaced ones, not by a burst of short ones.
                next = now;
            }
        }
    }
    // A failed script shows in the exit code even when the game itself ended normally.
    return _script.hasFailed() ? 1 : 0;
}

}  // namespace eng
