// Sprite throughput: N moving sprites from one atlas at 1920 x 1080 on headless
// GL, frames per second, beside the same scene drawn by SDL2's own renderer
// (sdl_bunnymark, on the same Mesa backend) in the same run.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchGL.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

namespace {

struct Bunny {
    Sprite* sprite;
    float x, y, vx, vy;
};

unsigned int g_seed = 12345u;
// A linear congruential generator whose modulus is the wraparound of 32-bit unsigned arithmetic.
// The top 24 bits divided by 2^24 fit a float exactly, so the result lies in [0, 1). From 12345
// the next state is 87628868, which gives about 0.0204. The SDL program repeats this sequence, so
// both scenes start alike.
float rnd() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return float(g_seed >> 8) / 16777216.0f;
}

// The same atlas as sdl_bunnymark.c draws.
Texture2D* atlas() {
    std::vector<uint8_t> px(256 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            // Column 100 falls in cell 1 with cx = 36 - 32 = 4; pixels outside the radius-30 disc
            // become fully transparent black.
            const int cell = x / 64, cx = x % 64 - 32, cy = y - 32;
            const bool inside = cx * cx + cy * cy < 30 * 30;
            uint8_t* p = &px[std::size_t(y * 256 + x) * 4];
            p[0] = inside ? uint8_t(60 * cell + 60) : 0;
            p[1] = inside ? uint8_t(200 - 40 * cell) : 0;
            p[2] = inside ? uint8_t(x ^ y) : 0;
            p[3] = inside ? 255 : 0;
        }
    Image image;
    image.initWithRawData(px.data(), 256, 64);
    return TextureCache::getInstance()->addImage(&image, "bench/bunny-atlas");
}

void BM_Bunnymark(benchmark::State& state) {
    HeadlessGLView* view = benchgl::view();
    if (!view) {
        state.SkipWithError("no headless GL");
        return;
    }
    const int count = int(state.range(0));
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    Texture2D* texture = atlas();
    // Restarting the sequence for each run makes the sprites of the 1000 run start exactly like
    // the first 1000 of a larger one.
    g_seed = 12345u;
    std::vector<Bunny> bunnies;
    bunnies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(64.0f * (i % 4), 0, 64, 64));
        s->setScale(0.5f);
        // Braced initialisers are evaluated left to right, so the four calls fill x, y, vx, vy in
        // the same order as the SDL program. Velocities lie in [-4, 4) units per frame.
        Bunny b{s, rnd() * 1920, rnd() * 1080, rnd() * 8 - 4, rnd() * 8 - 4};
        scene->addChild(s);
        bunnies.push_back(b);
    }
    // Motion advances by a fixed step per frame, not by elapsed time, so a slow renderer draws the
    // same positions as a fast one.
    auto frame = [&] {
        for (Bunny& b : bunnies) {
            b.x += b.vx;
            b.y += b.vy;
            b.vy -= 0.3f;
            if (b.x < 0 || b.x > 1920) b.vx = -b.vx;
            // The floor bounce keeps nine tenths of the speed: a vy of -10 becomes 9.
            if (b.y < 0) {
                b.y = 0;
                b.vy = -b.vy * 0.9f;
            }
            if (b.y > 1080) b.y = 1080;
            b.sprite->setPosition(b.x, b.y);
        }
        director->step();
        glFinish();  // count the rasterising too, as the SDL program does
    };
    // Ten untimed frames come first, matching the warm-up of the SDL program.
    for (int i = 0; i < 10; ++i) frame();
    for (auto _ : state) frame();
    // kIsRate divides the frame count by the elapsed time, which is wall time because of
    // UseRealTime below.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = double(view->getRenderer()->getDrawCallsLastFrame());
    Director::destroyInstance();
}

void BM_Bunnymark_SDL2Renderer(benchmark::State& state) {
#ifdef SDL_BUNNYMARK_PATH
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen ") + SDL_BUNNYMARK_PATH + " " +
                                std::to_string(state.range(0)) + " 200";
    double fps = 0;
    // The child process times its own frames, so the fps counter leaves out its start-up, while
    // the time reported for the iteration includes it.
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe || std::fscanf(pipe, "fps %lf", &fps) != 1) {
            if (pipe) pclose(pipe);
            state.SkipWithError("sdl_bunnymark did not run");
            return;
        }
        pclose(pipe);
    }
    state.counters["fps"] = fps;
#else
    state.SkipWithError("built without sdl_bunnymark");
#endif
}

}  // namespace

BENCHMARK(BM_Bunnymark)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->UseRealTime();
// One iteration is enough, since each one already runs 200 timed frames in the child.
BENCHMARK(BM_Bunnymark_SDL2Renderer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
