// 30 pictures of the real asset size: the asynchronous texture cache (decode on
// the worker pool, upload on the main thread) against decoding and uploading
// them one after another on one thread; texture memory in use afterwards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "BenchGL.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

namespace {

// The 30 largest pictures of the generated assets (the loading scene's are sheets of this size).
std::vector<std::string> pictures() {
    // Built once, on the first call, and kept for the whole process. The benchmarks ask for its
    // size before their loops, so the directory scan is not part of the measured time.
    static std::vector<std::string> list = [] {
        std::vector<std::pair<long long, std::string>> found;
        std::vector<std::string> dirs = {std::string(TUPPO_ASSETS_DIR) + "/"};
        auto* files = FileUtils::getInstance();
        // Walks the folders with a stack instead of recursion. Entries ending in '/' are folders,
        // and keeping that slash lets the next names be appended directly.
        while (!dirs.empty()) {
            const std::string dir = dirs.back();
            dirs.pop_back();
            for (const std::string& name : files->listFiles(dir)) {
                if (!name.empty() && name.back() == '/')
                    dirs.push_back(dir + name);
                else if (FileUtils::getFileExtension(name) == ".png")
                    found.emplace_back(files->getFileSize(dir + name), dir + name);
            }
        }
        // Sorting through reverse iterators puts the largest file first; equal sizes are ordered
        // by path, so the choice does not depend on listing order.
        std::sort(found.rbegin(), found.rend());
        std::vector<std::string> out;
        for (std::size_t i = 0; i < found.size() && out.size() < 30; ++i) out.push_back(found[i].second);
        return out;
    }();
    return list;
}

// Each round overwrites these counters, so the last round's values remain.
void report(benchmark::State& state) {
    state.counters["pictures"] = double(pictures().size());
    state.counters["texture_MB"] =
        double(TextureCache::getInstance()->getTotalTextureBytes()) / (1024.0 * 1024.0);
}

void BM_LoadAsync30(benchmark::State& state) {
    if (!benchgl::view() || pictures().size() < 30) {
        state.SkipWithError("needs headless GL and the generated assets");
        return;
    }
    for (auto _ : state) {
        // Needed in every round, since the previous one ended by destroying the Director.
        Director::getInstance()->setOpenGLView(benchgl::view());
        // Captured by reference, so the loop below has to see every callback before this goes out
        // of scope. It ends only when each request has called back once.
        std::size_t done = 0;
        for (const auto& path : pictures())
            TextureCache::getInstance()->addImageAsync(path, [&](Texture2D*) { ++done; });
        while (done < pictures().size()) {
            Director::getInstance()->stepWithoutDrawing();
            std::this_thread::yield();
        }
        state.PauseTiming();
        // The texture total has to be read before destroyInstance empties the cache. Both happen
        // with the timer paused.
        report(state);
        Director::destroyInstance();  // empties the cache for the next round
        state.ResumeTiming();
    }
}

void BM_LoadSequential30(benchmark::State& state) {
    if (!benchgl::view() || pictures().size() < 30) {
        state.SkipWithError("needs headless GL and the generated assets");
        return;
    }
    for (auto _ : state) {
        Director::getInstance()->setOpenGLView(benchgl::view());
        for (const auto& path : pictures()) {
            // Only one decoded picture is held at a time, and decoding and upload both count
            // towards the round.
            Image image;
            image.initWithImageFile(path);
            TextureCache::getInstance()->addImage(&image, path);
        }
        state.PauseTiming();
        report(state);
        Director::destroyInstance();
        state.ResumeTiming();
    }
}

}  // namespace

// Wall time is used because decoding runs on worker threads, whose work the main thread's CPU time
// would miss.
BENCHMARK(BM_LoadAsync30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadSequential30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
