// The browser executable: the same game as on the phone, in a canvas, with
// the web host. main() launches and returns; the browser's animation frames
// run the game from then on.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "engine/network/HttpClient.h"
#include "engine/network/WebHttpBackend.h"
#include "engine/platform/WebGLView.h"
#include "engine/platform/WebRunner.h"
#include "game/app/GameApp.h"
#include "game/platform/Host.h"
#include "web/host/WebHost.h"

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
    return 0;
}
