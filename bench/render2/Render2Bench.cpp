// Per-frame CPU cost of the nodes that change every frame: particle systems,
// a long painting, and re-laying out a long label. Measured against the null
// renderer, so only our own work counts (no GL).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

void BM_ParticleFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    eng::ParticleSystem::setGlobalSeed(1);
    eng::ParticleSystem* ps = eng::ParticleSystem::createWithTotalParticles(count);
    ps->retain();
    ps->setLife(2.0f);
    ps->setLifeVar(0.5f);
    ps->setEmissionRate(count / 2.0f);
    ps->setSpeed(200);
    ps->setSpeedVar(50);
    ps->setAngleVar(180);
    ps->setGravity(eng::Vec2(0, -100));
    ps->setEndSize(4);
    ps->setStartSpinVar(90);
    for (int i = 0; i < 180; ++i) ps->update(1.0f / 60.0f);  // fill the pool
    eng::Renderer renderer;
    for (auto _ : state) {
        ps->update(1.0f / 60.0f);
        ps->visit(&renderer, eng::AffineTransform::IDENTITY, eng::kNodeFlagTransformDirty);
    }
    state.counters["particles"] = ps->getParticleCount();
    ps->release();
}
BENCHMARK(BM_ParticleFrame)->Arg(100)->Arg(1000)->Arg(10000);

// The colouring page: one radius-35 segment per touch move, 60 per second of painting.
void BM_PaintingFrame(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    eng::DrawNode* brush = eng::DrawNode::create();
    brush->retain();
    eng::Vec2 last(100, 100);
    for (int i = 1; i <= segments; ++i) {
        eng::Vec2 next(100 + (i % 170) * 10.0f, 100 + 800 * std::fabs(std::sin(i * 0.01f)));
        brush->drawSegment(last, next, 35, eng::Color4F(1, 0, 0, 1));
        last = next;
    }
    eng::Renderer renderer;
    for (auto _ : state)
        brush->visit(&renderer, eng::AffineTransform::IDENTITY, eng::kNodeFlagTransformDirty);
    state.counters["vertices"] = static_cast<double>(brush->getVertexCount());
    brush->release();
}
BENCHMARK(BM_PaintingFrame)->Arg(600)->Arg(3600);

// The parents' page text: about 600 characters in 23 lines at size 46.
void BM_LabelSetString(benchmark::State& state) {
    std::string line = "射击闯关认知学英文，妈妈再也不用担心宝宝玩游戏！";
    std::string texts[2];
    for (int i = 0; i < 23; ++i) texts[0] += line + "\n";
    texts[1] = texts[0] + "。";
    eng::Label* label = eng::Label::createWithTTF(texts[1], kFont, 46);
    if (!label) {
        state.SkipWithError("font missing");
        return;
    }
    label->retain();
    int k = 0;
    for (auto _ : state) label->setString(texts[k ^= 1]);
    label->release();
    eng::Director::destroyInstance();
}
BENCHMARK(BM_LabelSetString);

}  // namespace
