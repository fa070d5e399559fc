/*
 * Times two engine paths without real drawing: a whole frame over many animated nodes, and the
 * delivery of one touch to many listeners. startDirector gives each benchmark a fresh director
 * running an empty scene, which the benchmark then fills and steps once before timing starts. Both
 * end by destroying the director, so neither leaves its nodes or listeners to the next, and the
 * scene pointer must not be used after that.
 */
#include <benchmark/benchmark.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/GLView.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace {

eng::Scene* startDirector() {
    eng::Director::destroyInstance();
    eng::Director* d = eng::Director::getInstance();
    eng::NullGLView* view = eng::NullGLView::create(1920, 1080);
    view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
    d->setOpenGLView(view);
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    d->step();
    return scene;
}

// One whole frame (scheduler, actions, visit with the null renderer) with
// 10,000 nodes, each running a repeat-forever sequence of two moves.
void BM_FrameWithAnimatedNodes(benchmark::State& state) {
    eng::Scene* scene = startDirector();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        eng::Node* node = eng::Node::create();
        // The pair of remainders first repeats after 17,280 nodes, so all 10,000 start at
        // different points; node 1920, for example, sits at (0, 840).
        node->setPosition(static_cast<float>(i % 1920), static_cast<float>(i % 1080));
        node->setContentSize(eng::Size(10, 10));
        scene->addChild(node);
        // The two moves cancel out, +50 then -50, so nodes swing around their start instead of
        // drifting away, however many frames the benchmark runs.
        node->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::MoveBy::create(1.0f, eng::Vec2(50, 0)), eng::MoveBy::create(1.0f, eng::Vec2(-50, 0)))));
    }
    eng::Director* d = eng::Director::getInstance();
    d->step();
    for (auto _ : state) d->step();
    state.SetItemsProcessed(state.iterations() * count);
    eng::Director::destroyInstance();
}
BENCHMARK(BM_FrameWithAnimatedNodes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A touch began + ended delivered to 1,000 one-by-one listeners on 1,000 nodes.
void BM_TouchDispatch(benchmark::State& state) {
    eng::Scene* scene = startDirector();
    const int count = static_cast<int>(state.range(0));
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    long heard = 0;
    for (int i = 0; i < count; ++i) {
        eng::Node* node = eng::Node::create();
        // Spreads the nodes over z-orders 0 to 6, so the order of drawing differs from the order
        // in which they were added.
        scene->addChild(node, i % 7);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        // Returning false declines the touch, so no listener claims it and each counts just the
        // began call.
        listener->onTouchBegan = [&heard](eng::Touch*, eng::Event*) {
            ++heard;
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    eng::Director::getInstance()->step();
    for (auto _ : state) {
        dispatcher->dispatchTouchesBegan({{0, eng::Vec2(100, 100)}});
        dispatcher->dispatchTouchesEnded({{0, eng::Vec2(100, 100)}});
    }
    // Each pass must reach every listener exactly once: 500 passes over 1,000 listeners must give
    // 500,000, otherwise the timing is reported as an error.
    if (heard != static_cast<long>(state.iterations()) * count)
        state.SkipWithError("not every listener heard");
    state.SetItemsProcessed(state.iterations());
    eng::Director::destroyInstance();
}
BENCHMARK(BM_TouchDispatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
