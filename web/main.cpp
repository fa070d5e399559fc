// The browser executable: the same game as on the phone, in a canvas, with
// the web host. main() launches and returns; the browser's animation frames
// run the game from then on.
#include <cxxabi.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/WebGLView.h"
#include "engine/platform/WebRunner.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/platform/Host.h"
#include "web/host/WebHost.h"

namespace {

std::string className(const void* object, const std::type_info& type) {
    (void)object;
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    const std::size_t colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

bool isEngineClass(const eng::Node* node) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    const bool engine = status == 0 && name && std::string(name).rfind("eng::", 0) == 0;
    std::free(name);
    return engine;
}

}  // namespace

// The browser's Back button (the page turns it into this call).
extern "C" EMSCRIPTEN_KEEPALIVE void tuppo_web_back() {
    if (eng::WebRunner* runner = eng::WebRunner::current()) runner->getView()->backPressed();
}

// What the browser test reads: the page on the stage and the progress the
// player would see. JSON; the string lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tuppo_web_probe() {
    static std::string out;
    std::string page = "none", layers;
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (scene) {
        page = className(scene, typeid(*scene));
        bool found = !isEngineClass(scene);
        for (eng::Node* child : scene->getChildren()) {
            if (isEngineClass(child)) continue;
            const std::string name = className(child, typeid(*child));
            if (!found) {
                page = name;
                found = true;
            }
            layers += (layers.empty() ? "\"" : ",\"") + name + "\"";
        }
    }
    GameApp* app = GameApp::getInstance();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    std::string stars;
    for (int level = 1; level <= 5; ++level) {
        char key[32];
        std::snprintf(key, sizeof key, "level_%d_star", level);
        stars += (level > 1 ? "," : "") + std::to_string(store->getIntegerForKey(key, 0));
    }
    eng::WebRunner* runner = eng::WebRunner::current();
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  "\"coins\":%d,\"storedCoins\":%d,\"boughtDraw\":%s,\"frames\":%lld,\"textures\":%zu,"
                  "\"textureBytes\":%zu",
                  app ? app->totalScore : -1, store->getIntegerForKey("total_score", 100),
                  store->getBoolForKey("userbuydraw", false) ? "true" : "false",
                  runner ? runner->getFramesRun() : 0LL, textures->getCachedTextureCount(),
                  textures->getTotalTextureBytes());
    out = "{\"page\":\"" + page + "\",\"layers\":[" + layers + "],\"stars\":[" + stars + "]," + numbers + "}";
    return out.c_str();
}

int main() {
    // Both live for the page: the loop runs after main() has returned.
    static WebHost host(WebHost::defaultOptions());
    Host::setCurrent(&host);
    static GameApp app;
    eng::WebRunner::Options options;
    if (!eng::WebRunner::start(app, options)) {
        std::fprintf(stderr, "tuppo: the game could not start in this browser\n");
        return 1;
    }
    return 0;
}
