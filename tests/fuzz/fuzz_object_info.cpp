// The puzzle's object-info file from arbitrary bytes: the puzzle page opens
// the object it describes, flies the pieces in, gives them bodies, scatters
// them and shows the solved picture without crashing or leaving the screen
// with a piece it could not build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGame.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/memorycard/MemoryCard.h"

namespace {

void loadSheets() {
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    for (const char* sheet : {"memorycard/image/c_s1_01.plist", "memorycardachieve/image/c_s1_achieve.plist",
                              "public/pic/p_s1_0001.plist"})
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) frames->addSpriteFramesWithFile(sheet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Engine& engine = fuzzgame::Engine::get();
    static bool sheets = [] {
        loadSheets();
        return true;
    }();
    (void)sheets;
    srand48(static_cast<long>(size));
    engine.putFile("memorycard/image/c_objectinfo0.plist", data, size);

    eng::Director* director = engine.driver().director();
    eng::Scene* scene = MemoryCard::createScene(0, static_cast<int>(size % 10));
    if (!scene) std::abort();  // the page itself never depends on the file
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    engine.driver().step(100);  // fly-in, bodies, scatter
    MemoryCard* card = nullptr;
    for (eng::Node* child : scene->getChildren())
        if ((card = dynamic_cast<MemoryCard*>(child))) break;
    if (!card) std::abort();
    for (eng::Node* piece : card->pieces)
        if (!piece->getParent()) std::abort();
    card->divideToOne();
    engine.driver().step(3);
    director->replaceScene(eng::Scene::create());
    engine.driver().step(2);
    engine.finish();
    return 0;
}
