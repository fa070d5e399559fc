// A frame of the puzzle while the child drags: the biggest object (three
// pieces with the most traced outline points, object (1, 1)), two labels,
// one piece snapped in, one label snapped, and the finger's pin joint on the
// third piece moving every frame. The frame is the world step plus the
// page's snapping test and the actions (null renderer, no drawing).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench/BenchGame.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApp.h"
#include "game/memorycard/MemoryCard.h"

using namespace eng;

namespace {

MemoryCard* openPuzzle(int level, int num) {
    benchgame::setUpEngine("tuppo-puzzlebench/", NullGLView::create(1920, 1080));
    Director* director = Director::getInstance();
    for (int s = 1; s <= 5; ++s) {
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("memorycard/image/c_s" + std::to_string(s) +
                                                                 "_01.plist");
    }
    Scene* scene = MemoryCard::createScene(level, num);
    director->runWithScene(scene);
    director->stepWithoutDrawing();
    MemoryCard* card = nullptr;
    for (Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<MemoryCard*>(child)) card = layer;
    // Lion intro, fly-in, scatter.
    for (int frame = 0; frame < 60 * 12 && card && !card->playEnabled; ++frame)
        director->stepWithoutDrawing();
    for (int frame = 0; frame < 40; ++frame) director->stepWithoutDrawing();
    return card;
}

Vec2 grabPoint(Node* element) {
    PhysicsBody* body = PhysicsBody::getBody(element);
    return body->local2World(body->getFirstShape()->getCenter());
}

void BM_PuzzleFrameWhileDragging(benchmark::State& state) {
    GameApp* app = new GameApp();
    MemoryCard* card = openPuzzle(1, 1);
    if (!card || card->pieces.size() < 5) {
        state.SkipWithError("the puzzle did not come up");
        return;
    }
    card->adsorp(1101, 1102);
    card->adsorp(1201, 1202);
    Director* director = Director::getInstance();
    EventDispatcher* events = director->getEventDispatcher();
    Node* dragged = card->getChildByTag(1104);
    Vec2 grab = grabPoint(dragged);
    events->dispatchTouchesBegan({{1, grab}});
    PhysicsWorld* world = PhysicsWorld::getWorld(card);
    // Circle far from the outline, so the dragged piece never snaps.
    const Vec2 centre = grab.x < 969 ? Vec2(350, 560) : Vec2(1570, 560);
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.05f;
        events->dispatchTouchesMoved({{1, centre + Vec2(std::cos(angle), std::sin(angle)) * 150.0f}});
        director->stepWithoutDrawing();
    }
    state.counters["bodies"] = static_cast<double>(world->getAllBodies().size());
    state.counters["joints"] = static_cast<double>(world->getAllJoints().size());
    events->dispatchTouchesEnded({{1, centre}});
    Director::destroyInstance();
    delete app;
}
BENCHMARK(BM_PuzzleFrameWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
