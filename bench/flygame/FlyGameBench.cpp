// The busiest moment of a wave of the word-shooting game: four targets, a
// hazard, twenty shells (ten with sparkle trails, ten guided with streaks),
// a coin shower and the level's scrolling strip pairs, stepped frame by
// frame. With the null renderer a frame is update + render submission; with
// headless GL at 1920 x 1080 it includes the real drawing.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchGame.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/AirShipBullet.h"
#include "game/flygame/AirShipGuidedBullet.h"
#include "game/flygame/Danger.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"

using namespace eng;

namespace {

std::time_t benchClock() {
    return 4242;
}

struct Play {
    GameApp* app = nullptr;
    FlyGameLayer* layer = nullptr;
    GLView* view = nullptr;
};

// The engine with the asset folder, silent audio and a scratch settings store.
void setUpEngine(GLView* view) {
    benchgame::setUpEngine("tuppo-flybench/", view);
    Director::getInstance()->setAnimationInterval(1.0 / 60.0);
}

// Plays `level` into its first shooting phase.
Play startPlay(int level, GLView* view) {
    Play play;
    play.view = view;
    setUpEngine(view);
    FlyGameModel::setClock(&benchClock);
    play.app = new GameApp();
    play.app->totalScore = 100;
    play.app->totalGuidedBullet = 10;
    play.app->buttleType = 1;
    ScoringSystem::saveLevelPreView(level);
    FlyGameScene* scene = FlyGameScene::create();
    play.layer = scene ? scene->toGame(level) : nullptr;
    if (!play.layer) return play;
    Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 600 && play.layer->model->playState != PlayState::WaveRunning; ++i)
        Director::getInstance()->step();
    return play;
}

void endPlay(Play& play) {
    Director::destroyInstance();
    AudioEngine::end();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    delete play.app;
    play.app = nullptr;
    FlyGameModel::setClock(nullptr);
}

int countChildren(Node* parent, bool guided) {
    int n = 0;
    for (Node* child : parent->getChildren()) {
        if (guided ? dynamic_cast<AirShipGuidedBullet*>(child) != nullptr
                   : dynamic_cast<AirShipBullet*>(child) != nullptr)
            ++n;
    }
    return n;
}

// Keeps ten normal and ten guided shells in flight at the wave's targets, a
// hazard crossing and coins showering.
void keepBusy(Play& play, long frame) {
    FlyGameLayer* layer = play.layer;
    if (layer->targets.empty()) return;
    SpriteFrame* frameOfShell = SpriteFrameCache::getInstance()->getSpriteFrameByName("paodan_0101.png");
    const Vec2 muzzle = layer->vehicle ? layer->vehicle->getPosition() : Vec2(1620, 276);
    for (int guided = 0; guided < 2; ++guided) {
        for (int n = countChildren(layer, guided != 0); n < 10; ++n) {
            // Wrong targets: the shells bounce off and fly on, as they do in play.
            Enemy* target = layer->targets[static_cast<std::size_t>((n + 1) % 4)];
            Sprite* shell = nullptr;
            if (guided) {
                AirShipGuidedBullet* g =
                    frameOfShell ? AirShipGuidedBullet::createWithFrame(frameOfShell) : nullptr;
                if (g) g->setTarget(target);
                shell = g;
            } else {
                AirShipBullet* b = frameOfShell ? AirShipBullet::createWithFrame(frameOfShell) : nullptr;
                if (b) b->setTarget(target);
                shell = b;
            }
            if (!shell) break;
            shell->setPosition(muzzle + Vec2(-20.0f * n, 0));
            shell->setScale(2);
            layer->addChild(shell, 9);
        }
    }
    bool hazard = false;
    for (Node* child : layer->getChildren())
        if (dynamic_cast<Danger*>(child)) hazard = true;
    if (!hazard) {
        const int wave = layer->model->getWave();
        layer->model->setWave(layer->model->dangerByWave.begin()->first);
        if (Danger* d = layer->model->nextWaveDanger()) {
            d->setVehicle(nullptr);
            layer->addChild(d, 7);
            d->runMove();
        }
        layer->model->setWave(wave);
    }
    if (frame % 60 == 0) layer->tryAddScore(9, Vec2(700, 500));  // five coins a second
}

// One frame of the busiest moment: topped up, then stepped.
void busyFrame(Play& play, long& frame) {
    keepBusy(play, frame++);
    Director::getInstance()->step();
}

void BM_BusiestWaveFrame(benchmark::State& state) {
    Play play = startPlay(static_cast<int>(state.range(0)), NullGLView::create(1920, 1080));
    if (!play.layer) {
        state.SkipWithError("the level could not be set up");
        endPlay(play);
        return;
    }
    long frame = 0;
    for (int i = 0; i < 120; ++i) busyFrame(play, frame);
    for (auto _ : state) busyFrame(play, frame);
    state.counters["nodes"] = static_cast<double>(play.layer->getChildrenCount());
    state.counters["shells"] = countChildren(play.layer, false) + countChildren(play.layer, true);
    endPlay(play);
}
BENCHMARK(BM_BusiestWaveFrame)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

void BM_BusiestWaveFrameHeadlessGL(benchmark::State& state) {
    HeadlessGLView* view = HeadlessGLView::create(1920, 1080);
    if (!view) {
        state.SkipWithError("headless GL is not available");
        return;
    }
    view->retain();
    Play play = startPlay(static_cast<int>(state.range(0)), view);
    if (!play.layer) {
        state.SkipWithError("the level could not be set up");
        endPlay(play);
        view->release();
        return;
    }
    long frame = 0;
    for (int i = 0; i < 120; ++i) busyFrame(play, frame);
    for (auto _ : state) busyFrame(play, frame);
    state.SetItemsProcessed(state.iterations());  // items per second = frames per second
    endPlay(play);
    view->makeCurrent();
    view->release();
}
BENCHMARK(BM_BusiestWaveFrameHeadlessGL)
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// A whole level at 1920 x 1080 in headless GL, played by a bot that keeps a
// finger on the right target: frames per second over the play, wave 1 to the
// last wave's end (the preview is skipped).
void BM_WholeLevelHeadlessGL(benchmark::State& state) {
    HeadlessGLView* view = HeadlessGLView::create(1920, 1080);
    if (!view) {
        state.SkipWithError("headless GL is not available");
        return;
    }
    view->retain();
    for (auto _ : state) {
        Play play = startPlay(static_cast<int>(state.range(0)), view);
        if (!play.layer) {
            state.SkipWithError("the level could not be set up");
            endPlay(play);
            break;
        }
        FlyGameLayer* layer = play.layer;
        long frames = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!layer->model->levelWon && frames < 60L * 60 * 5) {
            if (layer->model->playState == PlayState::WaveRunning && layer->vehicle &&
                !layer->vehicle->hasState(AIRSHIP_STATE_SHOOTING)) {
                for (Enemy* target : layer->targets)
                    if (target->getKey() == layer->model->rightIndex)
                        layer->tryshooting(target->getPosition());
            }
            Director::getInstance()->step();
            ++frames;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["fps"] = static_cast<double>(frames) / seconds;
        state.counters["won"] = layer->model->levelWon ? 1 : 0;
        state.SetIterationTime(seconds);
        endPlay(play);
    }
    view->makeCurrent();
    view->release();
}
BENCHMARK(BM_WholeLevelHeadlessGL)
    ->DenseRange(1, 5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
