// The browser executable: the same game as on the phone, in a canvas, with
// the web host. main() launches and returns; the browser's animation frames
// run the game from then on.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "engine/base/AssetResidency.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebHttpBackend.h"
#include "engine/platform/WebGLView.h"
#include "engine/platform/WebRunner.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/platform/Host.h"
#include "web/host/WebHost.h"

extern "C" int tuppo_web_assets_pending(int* total);
extern "C" void tuppo_web_assets_fill();

namespace {

// The rest of the asset folder is fetched once home is on the screen, so that
// it does not compete with the first home frame and every later page finds its
// files in memory.
void fillAssetsAfterHome() {
    static int homeFrames = 0;
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    scheduler->schedule(
        [scheduler](float) {
            eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
            bool home = false;
            if (scene)
                for (eng::Node* child : scene->getChildren()) home = home || dynamic_cast<HomeLayer*>(child);
            // Two frames: the first home frame has been drawn when the second begins.
            if (!home || ++homeFrames < 2) return;
            tuppo_web_assets_fill();
            scheduler->unschedule("web.fill", &homeFrames);
        },
        &homeFrames, 0.0f, false, "web.fill");
}

}  // namespace

// The browser's Back button (the page turns it into this call).
extern "C" EMSCRIPTEN_KEEPALIVE void tuppo_web_back() {
    if (eng::WebRunner* runner = eng::WebRunner::current()) runner->getView()->backPressed();
}

int main() {
    // Both live for the page: the loop runs after main() has returned.
    static WebHost host(WebHost::defaultOptions());
    Host::setCurrent(&host);
    // HTTP through the page's fetch.
    eng::HttpClient::setBackendFactory([] { return std::make_unique<eng::WebHttpBackend>(); });
    // Pages wait for their files instead of reading them over a synchronous request.
    eng::AssetResidency::setSource([] {
        int total = 0;
        const int pending = tuppo_web_assets_pending(&total);
        return eng::AssetResidency::Progress{static_cast<std::size_t>(pending > 0 ? pending : 0),
                                             static_cast<std::size_t>(total > 0 ? total : 0)};
    });
    static GameApp app;
    eng::WebRunner::Options options;
    // "?speed=N" (tests): N game frames per browser frame, drawn once.
    options.stepsPerFrame = emscripten_run_script_int(
        "Math.max(1, Math.min(8, parseInt(new URLSearchParams(location.search).get('speed') || '1', 10) || "
        "1))");
    if (!eng::WebRunner::start(app, options)) {
        std::fprintf(stderr, "tuppo: the game could not start in this browser\n");
        return 1;
    }
    fillAssetsAfterHome();
    return 0;
}
