/*
 * Keeps one heap object that holds a scene until the movie's end is reported, then starts that
 * scene. The object deletes itself in moviePlayEnd and is also deleted by the next create, so a
 * pointer from create or sharePlayer must not be kept.
 */
#include "game/platform/ANDROIDPlayMovie.h"

#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/platform/JNItools.h"

namespace {
ANDROIDPlayMovie* g_player = nullptr;
}

ANDROIDPlayMovie* ANDROIDPlayMovie::create(eng::Scene* scene) {
    if (g_player) {
        // A new hand-over replaces one still pending; its scene is dropped.
        delete g_player;
    }
    g_player = new ANDROIDPlayMovie(scene);
    return g_player;
}

ANDROIDPlayMovie::ANDROIDPlayMovie(eng::Scene* scene) : _scene(scene) {}

ANDROIDPlayMovie::~ANDROIDPlayMovie() = default;

ANDROIDPlayMovie* ANDROIDPlayMovie::sharePlayer() {
    return g_player;
}

void ANDROIDPlayMovie::PlayVideo() {
    JNItools::callJavaStaticVoidMathod("sendMSG_PlayVedio");
}

void ANDROIDPlayMovie::moviePlayEnd() {
    // Scene and global pointer are taken out before the director is called, so code it runs
    // already sees no pending front and may create a new one.
    eng::RefPtr<eng::Scene> scene = std::move(_scene);
    if (g_player == this) g_player = nullptr;
    if (scene) {
        eng::Director* director = eng::Director::getInstance();
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
    }
    delete this;
}
