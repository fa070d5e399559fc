// The busiest moment of every page the flying game and the shooting bench do
// not cover: the loading scene, home, the result layer, both albums, the
// drawing chooser, colouring, the photo mode, the parents' page and the
// more-apps page. Each page is reached as the game reaches it (a launch
// through the loading scene, the app's own navigation, the stand-in promotion
// server on the loopback), brought to its busy moment, then stepped frame by
// frame. With the null renderer a frame is update + render submission (CPU
// time); with headless GL at 1920 x 1080 it includes the real drawing (wall
// time, frames per second as items per second). The texture cache's count
// and bytes are taken once the page is built.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/app/Loading.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"
#include "game/flygame/WinLayer.h"
#include "game/memorycard/Achieve.h"
#include "game/more/More.h"
#include "game/more/ToParents.h"
#include "game/more/VNHttpSingleton.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/RecordingHost.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "game/platform/umeng/RecordingSink.h"
#include "support/ProcessMemory.h"
#include "support/TestDriver.h"
#include "tools/standin/StandinServer.h"

using namespace eng;

namespace {

// A fixed day: the home screen's board and the level model read this clock, not the wall's.
std::time_t benchClock() {
    return 1766448000;
}

using eng::testing::residentBytes;

double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The game as a launched process has it: recording host (the intro movie ends at
// once, the network is up), silent audio, analytics into a recorder, the stand-in
// promotion server, a scratch writable folder, and the view asked for.
class PageRun {
public:
    explicit PageRun(bool gl, int width = 1920, int height = 1080) {
        _dataDir = (std::filesystem::temp_directory_path() / "tuppo-pagebench/").string();
        std::error_code ignored;
        std::filesystem::remove_all(_dataDir, ignored);
        std::filesystem::create_directories(_dataDir, ignored);
        if (_server.start()) {
            setenv("TUPPO_ADS_HOST", _server.baseUrl().c_str(), 1);
            setenv("TUPPO_GOODS_HOST", _server.baseUrl().c_str(), 1);
        }
        _host.setAnswer("isNetWorkOk", true);
        _host.onCall = [](const RecordingHost::Call& call) {
            if (call.name == "sendMSG_PlayVedio") NativeCallIns::playMovieEnd();
        };
        FlyGameModel::setClock(&benchClock);
        HomeLayer::setClock(&benchClock);
        _driver = std::make_unique<testing::TestDriver>(_dataDir);
        setLogEcho(false);
        if (gl) {
            _view = HeadlessGLView::create(width, height);
            if (!_view) return;
            _view->retain();
            _view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
            Director::getInstance()->setOpenGLView(_view);
        }
        FileUtils::getInstance()->setWritablePath(_dataDir);
        FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        UserDefault::setStorePath(_dataDir + "settings.xml");
        AudioEngine::setDefaultBackend(AudioEngine::BackendKind::Silent);
        Host::setCurrent(&_host);
        umeng::MobClickCpp::setSink(&_analytics);
        _app = std::make_unique<GameApp>();
        _ready = true;
    }

    ~PageRun() {
        if (ANDROIDPlayMovie* front = ANDROIDPlayMovie::sharePlayer()) front->moviePlayEnd();
        VNHttpSingleton::destroyInstance();
        HttpClient::destroyInstance();
        Director::destroyInstance();
        Host::setCurrent(nullptr);
        umeng::MobClickCpp::setSink(nullptr);
        NativeCallIns::resetClosedApp();
        AudioEngine::end();
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        _app.reset();
        _driver.reset();
        if (_view) {
            _view->makeCurrent();
            _view->release();
        }
        FlyGameModel::setClock(nullptr);
        HomeLayer::setClock(nullptr);
        unsetenv("TUPPO_ADS_HOST");
        unsetenv("TUPPO_GOODS_HOST");
        _server.stop();
    }

    bool ready() const { return _ready; }
    testing::TestDriver& driver() { return *_driver; }
    GameApp& app() { return *_app; }

    Scene* scene() const { return _driver->runningScene(); }
    template <class T>
    T* layer() const {
        Scene* s = scene();
        if (!s) return nullptr;
        for (Node* child : s->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    bool launch() { return _driver->launch(*_app); }

    // Steps until pred() holds. Frames waiting on real I/O (decoding, the loopback
    // server) are bounded by wall time, as a launch is.
    bool stepUntil(const std::function<bool()>& pred, double wallSeconds = 60.0) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(wallSeconds * 1000));
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            _driver->step();
            std::this_thread::yield();
        }
        return pred();
    }
    // Game time passing without drawing: the way to a page's busy moment is not measured.
    void skip(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i)
            Director::getInstance()->stepWithoutDrawing();
    }
    bool toHome() {
        return launch() && stepUntil([this] { return layer<HomeLayer>() != nullptr; });
    }
    // Every word met and every puzzle object solved: the albums at their fullest.
    void completeAlbums() {
        UserDefault* store = UserDefault::getInstance();
        for (int level = 0; level < 5; ++level)
            for (int n = 0; n < 10; ++n) {
                store->setBoolForKey(("round1" + std::to_string(level) + std::to_string(n)).c_str(), true);
                store->setBoolForKey(("round" + std::to_string(level) + std::to_string(n)).c_str(), true);
            }
        store->setBoolForKey("inFirst", false);
    }

private:
    std::string _dataDir;
    tuppo::standin::StandinServer _server;
    RecordingHost _host;
    umeng::RecordingSink _analytics;
    std::unique_ptr<testing::TestDriver> _driver;
    std::unique_ptr<GameApp> _app;
    HeadlessGLView* _view = nullptr;
    bool _ready = false;
};

// A page: how to bring it to its busy moment, and what a child does on each frame of it.
struct Page {
    const char* name;
    // Builds the page and steps it to the busy moment; false if it did not come up.
    std::function<bool(PageRun&)> open;
    // Before each measured frame (a finger moving, a burst topped up); may be empty.
    std::function<void(PageRun&, long frame)> touch;
    // Frames per measurement when the page grows as it is used (strokes pile up): 0 lets
    // the library choose.
    int iterations = 0;
};

// A finger going round a circle, one move per frame.
Vec2 onCircle(const Vec2& centre, float radius, long frame) {
    const float a = static_cast<float>(frame) * 0.06f;
    return centre + Vec2(std::cos(a), std::sin(a)) * radius;
}

// A finger scrolling a vertical list up and down, one move per frame.
Vec2 scrolling(float x, float midY, long frame) {
    return Vec2(x, midY + 300.0f * std::sin(static_cast<float>(frame) * 0.05f));
}

// Rings of 20 to 80 around the picture's middle: a third of it painted over and over,
// never the two thirds that finish the picture (a finished picture takes no more strokes).
Vec2 strokePoint(long frame) {
    return onCircle(Vec2(960, 600), 20.0f + static_cast<float>(frame % 240) / 4.0f, frame);
}

// Where the finger goes for the brush to paint at `paint`: the colouring brush paints a
// fixed step beside the finger, the photo ink under it.
Vec2 fingerFor(int type, const Vec2& paint) {
    return type == 0 ? paint - Draw::kPaintOffset : paint;
}

// Frames of painting already on the page before the measured ones: a minute, one
// segment per frame, so that the measured frames draw what a child has after a while.
constexpr long kPaintedFrames = 3600;

bool openPainting(PageRun& run, int type) {
    if (!run.toHome()) return false;
    UserDefault::getInstance()->setBoolForKey("userbuydraw", true);
    if (type == 1) Draw::_path = std::string(TUPPO_ASSETS_DIR) + "/memorycard/image/c_bg.jpg";
    Director::getInstance()->replaceScene(Draw::createScene(type));
    if (!run.stepUntil([&] { return run.layer<Draw>() != nullptr; }, 10)) return false;
    run.skip(1.5);
    run.driver().touchDown(fingerFor(type, strokePoint(0)), 0);
    for (long f = 1; f < kPaintedFrames; ++f) {
        run.driver().touchMove(fingerFor(type, strokePoint(f)), 0);
        Director::getInstance()->stepWithoutDrawing();
    }
    Draw* page = run.layer<Draw>();
    return page && !page->pictureDone;
}

void paintFrame(PageRun& run, long frame, int type) {
    run.driver().touchMove(fingerFor(type, strokePoint(kPaintedFrames + frame)), 0);
}

const std::vector<Page>& pages() {
    static const std::vector<Page> all = {
        // The loading scene is measured over its own frames while the pictures arrive:
        // see BM_LoadingFrames below.
        {"Home",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             // The more-apps board's icons come from the stand-in server: game time for its
             // timers, then wall time for the loopback answers.
             run.skip(10.0);
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             run.stepUntil([&] { return std::chrono::steady_clock::now() >= until; }, 3.0);
             return run.layer<HomeLayer>() != nullptr;
         },
         nullptr},
        {"Result",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             run.app().startFlyGame(1);
             if (!run.stepUntil([&] { return dynamic_cast<FlyGameScene*>(run.scene()) != nullptr; }, 10))
                 return false;
             FlyGameLayer* game = static_cast<FlyGameScene*>(run.scene())->getGameLayer();
             if (!game) return false;
             run.skip(2.0);
             game->winLevel();
             // Stars, reward, then the fireworks start at 5 s.
             run.skip(5.5);
             return run.layer<WinLayer>() != nullptr;
         },
         [](PageRun& run, long frame) {
             // Bursts keep coming at the layer's own rhythm (one every 0.8 s).
             if (frame % 48 == 0)
                 if (WinLayer* result = run.layer<WinLayer>()) result->playFireworks(0);
         }},
        {"WordAlbum",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             run.completeAlbums();
             Scene* scene = Scene::create();
             Achieve1* album = Achieve1::createScene(2, 0);
             if (!scene || !album) return false;
             scene->addChild(album, 1);
             Director::getInstance()->pushScene(scene);
             run.skip(1.0);
             run.driver().touchDown(scrolling(960, 540, 0), 0);
             return run.layer<Achieve1>() != nullptr;
         },
         [](PageRun& run, long frame) { run.driver().touchMove(scrolling(960, 540, frame), 0); }},
        {"PuzzleAlbum",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             run.completeAlbums();
             Director::getInstance()->replaceScene(Loading::createScene(LoadingTarget::PuzzleAlbum, 2, 0));
             if (!run.stepUntil([&] { return run.layer<Achieve>() != nullptr; })) return false;
             run.skip(1.0);
             run.driver().touchDown(scrolling(960, 540, 0), 0);
             return true;
         },
         [](PageRun& run, long frame) { run.driver().touchMove(scrolling(960, 540, frame), 0); }},
        {"DrawingChooser",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             UserDefault::getInstance()->setBoolForKey("userbuydraw", true);
             run.app().toWenhao();
             if (!run.stepUntil([&] { return run.layer<ChooseDraw>() != nullptr; }, 10)) return false;
             run.skip(2.0);
             return true;
         },
         nullptr},
        {"Colouring", [](PageRun& run) { return openPainting(run, 0); },
         [](PageRun& run, long frame) { paintFrame(run, frame, 0); }, 300},
        {"Photo", [](PageRun& run) { return openPainting(run, 1); },
         [](PageRun& run, long frame) { paintFrame(run, frame, 1); }, 300},
        {"Parents",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             run.app().toParent();
             run.skip(2.0);
             run.driver().touchDown(scrolling(960, 540, 0), 0);
             return run.layer<ToParents>() != nullptr;
         },
         [](PageRun& run, long frame) { run.driver().touchMove(scrolling(960, 540, frame), 0); }},
        {"MoreApps",
         [](PageRun& run) {
             if (!run.toHome()) return false;
             run.app().toMoreGame();
             // Banners and icons from the stand-in server (real loopback I/O).
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
             run.stepUntil([&] { return std::chrono::steady_clock::now() >= until; }, 4.0);
             run.driver().touchDown(scrolling(960, 540, 0), 0);
             return run.layer<More>() != nullptr;
         },
         [](PageRun& run, long frame) { run.driver().touchMove(scrolling(960, 540, frame), 0); }},
    };
    return all;
}

std::size_t countNodes(const Node* node) {
    if (!node) return 0;
    std::size_t n = 1;
    for (const Node* child : node->getChildren()) n += countNodes(child);
    return n;
}

void setTextureCounters(benchmark::State& state) {
    TextureCache* cache = TextureCache::getInstance();
    state.counters["textures"] = static_cast<double>(cache->getCachedTextureCount());
    state.counters["tex_MiB"] = mib(cache->getTotalTextureBytes());
    state.counters["rss_MiB"] = mib(residentBytes());
}

void runPage(benchmark::State& state, const Page& page, bool gl) {
    PageRun run(gl);
    if (!run.ready()) {
        state.SkipWithError("headless GL is not available");
        return;
    }
    if (!page.open(run)) {
        state.SkipWithError("the page did not come up");
        return;
    }
    setTextureCounters(state);
    long frame = 0;
    for (auto _ : state) {
        if (page.touch) page.touch(run, frame);
        run.driver().step();
        ++frame;
    }
    state.counters["nodes"] = static_cast<double>(countNodes(run.scene()));
    if (Renderer* renderer = Director::getInstance()->getRenderer())
        state.counters["commands"] = static_cast<double>(renderer->getCommandsThisFrame());
    if (gl) state.SetItemsProcessed(state.iterations());  // items per second = frames per second
}

// The loading scene's frames while the launch's pictures decode on the loader threads
// and arrive one per call-back: one iteration is a whole launch, its time the mean
// frame time on the loading scene.
void BM_LoadingFrames(benchmark::State& state, bool gl) {
    for (auto _ : state) {
        PageRun run(gl);
        if (!run.ready()) {
            state.SkipWithError("headless GL is not available");
            break;
        }
        if (!run.launch()) {
            state.SkipWithError("the launch failed");
            break;
        }
        long frames = 0;
        double seconds = 0;
        double cpu = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.layer<HomeLayer>() == nullptr && std::chrono::steady_clock::now() < limit) {
            const bool loading = run.layer<Loading>() != nullptr;
            const std::clock_t c0 = std::clock();
            const auto t0 = std::chrono::steady_clock::now();
            run.driver().step();
            if (loading) {
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
                ++frames;
            }
        }
        if (frames == 0) {
            state.SkipWithError("the loading scene never showed");
            break;
        }
        state.SetIterationTime(seconds / static_cast<double>(frames));
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["loading_ms"] = seconds * 1000.0;
        // The process's CPU (loader threads included) per loading frame.
        state.counters["proc_cpu_ms"] = cpu * 1000.0 / static_cast<double>(frames);
        setTextureCounters(state);
    }
}

// Resident memory while a level is played in headless GL, the way the autoplay bot
// plays it (a finger held on the right target of each wave, preview first), from the
// home screen to the level's result. Arguments: the view's width and height.
void BM_ResidentWhilePlayingHeadlessGL(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        PageRun run(true, width, height);
        if (!run.ready() || !run.toHome()) {
            state.SkipWithError("headless GL or the launch failed");
            break;
        }
        run.skip(1.0);
        const double startMiB = mib(residentBytes());
        run.app().startFlyGame(1);
        run.driver().step();
        auto* fly = dynamic_cast<FlyGameScene*>(run.scene());
        FlyGameLayer* play = fly ? fly->getGameLayer() : nullptr;
        if (!play) {
            state.SkipWithError("the level did not start");
            break;
        }
        double peakMiB = startMiB;
        long frames = 0;
        const auto t0 = std::chrono::steady_clock::now();
        auto frame = [&] {
            run.driver().step();
            if (++frames % 30 == 0) peakMiB = std::max(peakMiB, mib(residentBytes()));
        };
        while (!play->model->levelWon && frames < 60L * 60 * 4) {
            if (play->model->playState != PlayState::WaveRunning) {
                frame();
                continue;
            }
            Enemy* right = nullptr;
            for (Enemy* target : play->targets)
                if (target->getKey() == play->model->rightIndex && target->getIsEnable()) right = target;
            if (!right) {
                frame();
                continue;
            }
            const Vec2 at = right->getParent()->convertToWorldSpace(right->getPosition());
            run.driver().touchDown(at);
            for (int i = 0; i < 90 && play->model->playState == PlayState::WaveRunning; ++i) frame();
            run.driver().touchUp(at);
            frame();
        }
        // The result layer's stars and fireworks.
        for (int i = 0; i < 7 * 60; ++i) frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        const struct mallinfo2 heap = mallinfo2();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["won"] = play->model->levelWon ? 1 : 0;
        state.counters["rss_start_MiB"] = startMiB;
        state.counters["rss_peak_MiB"] = peakMiB;
        state.counters["rss_end_MiB"] = mib(residentBytes());
        state.counters["heap_in_use_MiB"] = mib(heap.uordblks + heap.hblkhd);
        state.counters["heap_free_MiB"] = mib(heap.fordblks);
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_PageFrame/Loading", BM_LoadingFrames, false)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMicrosecond);
    for (const Page& page : pages()) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_PageFrame/") + page.name).c_str(),
                                               [&page](benchmark::State& s) { runPage(s, page, false); });
        b->Unit(benchmark::kMicrosecond);
        if (page.iterations) b->Iterations(page.iterations);
    }
    benchmark::RegisterBenchmark("BM_PageFrameHeadlessGL/Loading", BM_LoadingFrames, true)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    for (const Page& page : pages()) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_PageFrameHeadlessGL/") + page.name).c_str(),
                                               [&page](benchmark::State& s) { runPage(s, page, true); });
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        if (page.iterations)
            b->Iterations(page.iterations);
        else
            b->MinTime(1.0);
    }
    benchmark::RegisterBenchmark("BM_ResidentWhilePlayingHeadlessGL", BM_ResidentWhilePlayingHeadlessGL)
        ->Args({240, 135})
        ->Args({1920, 1080})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
