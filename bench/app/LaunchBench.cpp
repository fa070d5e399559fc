// Launch to the first frame after the loading scene, with the real assets on
// headless GL: the game's whole start (launch sequence, intro hand-over,
// 30 pictures decoded on the texture cache's workers, 23 sheets registered,
// the next scene drawn). Beside it, the same 30 pictures decoded one after
// another on one thread: the loader should come close to that time divided
// by the cores in use. Peak resident memory after launch is reported too.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/Loading.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/RecordingHost.h"

namespace {

eng::HeadlessGLView* sharedView() {
    static eng::HeadlessGLView* view = [] {
        eng::HeadlessGLView* made = eng::HeadlessGLView::create(1920, 1080);
        if (made) made->retain();
        return made;
    }();
    return view;
}

bool assetsPresent() {
    return std::filesystem::exists(std::string(TUPPO_ASSETS_DIR) + "/home/home.plist");
}

void prepareEngine(const std::string& dataDir) {
    eng::setLogEcho(false);
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR)});
    eng::FileUtils::getInstance()->setWritablePath(dataDir);
    eng::UserDefault::setStorePath(dataDir + "settings.xml");
    eng::AudioEngine::setDefaultBackend(eng::AudioEngine::BackendKind::Silent);
    eng::Director::getInstance()->setOpenGLView(sharedView());
}

// VmHWM of /proc/self/status in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

std::string makeDataDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "tuppo-bench-XXXXXX").string();
    return mkdtemp(dir.data()) ? dir + "/" : std::string();
}

// paced: like a display, every frame is rasterised before the next (glFinish stands in for the
// swap, which the off-screen target lacks: llvmpipe would otherwise defer, and mostly drop, frames
// nobody reads) and each step waits for the next 1/60 s tick as the desktop window's loop does.
// Unpaced, frames are submitted back to back with no swap, as fast as the main thread goes.
void runLaunch(benchmark::State& state, bool paced) {
    if (!sharedView() || !assetsPresent()) {
        state.SkipWithError("needs headless GL and the generated assets");
        return;
    }
    const std::string dataDir = makeDataDir();
    RecordingHost host;
    host.onCall = [](const RecordingHost::Call& call) {
        if (call.name == "sendMSG_PlayVedio") NativeCallIns::playMovieEnd();
    };
    Host::setCurrent(&host);
    long long frames = 0;
    // Sums over the rounds, reported as means.
    double arrivedSum = 0, builtSum = 0, framesSum = 0, rasterSum = 0, tailSum = 0;
    for (auto _ : state) {
        prepareEngine(dataDir);
        auto start = std::chrono::steady_clock::now();
        {
            GameApp app;
            app.applicationDidFinishLaunching();
            eng::Director* director = eng::Director::getInstance();
            director->step();
            eng::Scene* loading = director->getRunningScene();
            Loading* layer = nullptr;
            for (eng::Node* child : loading->getChildren())
                if (auto* found = dynamic_cast<Loading*>(child)) layer = found;
            frames = 1;
            double arrived = 0;
            double built = 0;
            long long arrivedFrame = 0;
            const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(director->getAnimationInterval()));
            auto next = std::chrono::steady_clock::now();
            auto pace = [&] {
                if (!paced) return;
                next += interval;
                const auto now = std::chrono::steady_clock::now();
                if (next > now)
                    std::this_thread::sleep_until(next);
                else
                    next = now;
            };
            double finishMs = 0;
            auto present = [&] {
                if (!paced) return;
                auto begin = std::chrono::steady_clock::now();
                glFinish();
                finishMs +=
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                        .count();
            };
            while (director->getRunningScene() == loading && frames < 100000) {
                pace();
                director->step();
                present();
                ++frames;
                if (built == 0 && layer && layer->nextScene)
                    built =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count();
                if (arrived == 0 && layer &&
                    layer->loadedCount ==
                        static_cast<int>(Loading::picturesOf(LoadingTarget::HomeWithPreload).size())) {
                    arrived =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count();
                    arrivedFrame = frames;
                }
            }
            // When the last of the launch pictures had arrived (decoded and uploaded).
            arrivedSum += arrived;
            // When the home scene had been built (sheets registered, HomeLayer made).
            builtSum += built;
            pace();
            director->step();  // the first frame of the next scene
            present();
            ++frames;
            // Wall time the main thread waited for the rasteriser, all frames together.
            rasterSum += finishMs;
            auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            framesSum += double(frames);
            // Steps from the one that brought the last picture to the first home frame.
            tailSum += double(frames - arrivedFrame);
            // The first launch of the process is what a player's start costs; later rounds
            // can only raise the high-water mark.
            static const double firstPeak = peakResidentMiB();
            state.counters["peak_RSS_first_launch_MiB"] = firstPeak;
            state.counters["peak_RSS_MiB"] = peakResidentMiB();
            state.counters["decode_workers"] = double(eng::TextureCache::getInstance()->getWorkerCount());
            state.counters["texture_MiB"] =
                double(eng::TextureCache::getInstance()->getTotalTextureBytes()) / (1024.0 * 1024.0);
            eng::Director::destroyInstance();
        }
        eng::UserDefault::destroyInstance();
    }
    const auto mean = benchmark::Counter::kAvgIterations;
    state.counters["all_pictures_ms"] = benchmark::Counter(arrivedSum, mean);
    state.counters["home_built_ms"] = benchmark::Counter(builtSum, mean);
    state.counters["frames"] = benchmark::Counter(framesSum, mean);
    state.counters["frames_after_last_picture"] = benchmark::Counter(tailSum, mean);
    if (paced) state.counters["raster_wait_ms"] = benchmark::Counter(rasterSum, mean);
    Host::setCurrent(nullptr);
    std::filesystem::remove_all(dataDir);
}

void BM_LaunchToFirstFrameAfterLoading(benchmark::State& state) {
    runLaunch(state, false);
}
BENCHMARK(BM_LaunchToFirstFrameAfterLoading)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// What a player sees: frames at the display's 60 Hz.
void BM_LaunchToFirstFrameAfterLoadingAt60Hz(benchmark::State& state) {
    runLaunch(state, true);
}
BENCHMARK(BM_LaunchToFirstFrameAfterLoadingAt60Hz)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

void BM_DecodeLoadingPicturesSequentially(benchmark::State& state) {
    if (!assetsPresent()) {
        state.SkipWithError("needs the generated assets");
        return;
    }
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR)});
    std::vector<std::string> paths;
    for (const std::string& picture : Loading::picturesOf(LoadingTarget::HomeWithPreload))
        paths.push_back(eng::FileUtils::getInstance()->fullPathForFilename(picture));
    double megapixels = 0;
    double slowest = 0;
    for (auto _ : state) {
        megapixels = 0;
        for (const std::string& path : paths) {
            auto start = std::chrono::steady_clock::now();
            eng::Image* image = new eng::Image();
            if (image->initWithImageFile(path))
                megapixels += image->getWidth() * double(image->getHeight()) / 1e6;
            image->release();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > slowest) slowest = ms;
        }
    }
    // No loader beats its slowest single picture: the floor of the parallel time.
    state.counters["slowest_picture_ms"] = slowest;
    state.counters["pictures"] = double(paths.size());
    state.counters["megapixels"] = megapixels;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_DecodeLoadingPicturesSequentially)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
