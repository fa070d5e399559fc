// The word-shooting game's level file from arbitrary bytes: the model either
// refuses it or plays it, and every card, wave, hazard and hit it then builds
// stays within what the level can show; a guided volley at a word of the
// first wave fires one shell per hit point, and those stay few.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FuzzGame.h"
#include "engine/core/Node.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/Danger.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameModel.h"

namespace {

std::time_t fixedClock() {
    return 1000;
}

// The volley the vehicle fires at `target` on a stage of its own, played out.
// Stepping drains the object pool: what the volley needs is retained here.
void fireGuidedVolley(fuzzgame::Engine& engine, Enemy* target) {
    eng::Node* stage = eng::Node::create();
    AirShip* ship = AirShip::createWithFrame(1);
    if (!stage || !ship) return;
    stage->retain();
    stage->onEnter();
    stage->addChild(target);
    stage->addChild(ship);
    const int hp = target->getFullHp();
    if (hp < 1 || hp > 20) std::abort();
    ship->loadingGuidedBullet();
    ship->shooting(target);
    if (!ship->guidedFiring) std::abort();
    // One shell every 0.05 s, then 0.5 s to unload.
    engine.driver().step(3 * hp + 40);
    if (ship->guidedFiring) std::abort();
    stage->onExit();
    stage->cleanup();
    stage->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Engine& engine = fuzzgame::Engine::get();
    FlyGameModel::setClock(&fixedClock);
    srand48(static_cast<long>(size));
    engine.putFile("flygame/flygamelevel1.plist", data, size);

    if (FlyGameModel* model = FlyGameModel::create(1)) {
        if (model->answerOrder.size() != 10) std::abort();
        std::vector<eng::Node*> built;
        for (Enemy* card : model->preViewEnemys()) {
            card->showAnime();
            built.push_back(card);
        }
        for (int wave = 1; wave <= 12; ++wave) {
            model->setWave(wave);
            std::vector<Enemy*> targets = model->nextWaveEnemys();
            if (targets.size() > 4) std::abort();
            if (model->rightIndex < 0 || model->rightIndex > 3) std::abort();
            for (Enemy* target : targets) {
                target->showAnime();
                built.push_back(target);
            }
            if (Danger* hazard = model->nextWaveDanger()) built.push_back(hazard);
            model->getHitValue();
        }
        model->checkGameWin();
        for (eng::Node* node : built) node->cleanup();
        // Last, as the steps free everything built above.
        model->setWave(1);
        std::vector<Enemy*> targets = model->nextWaveEnemys();
        if (!targets.empty())
            fireGuidedVolley(engine, targets[static_cast<std::size_t>(model->rightIndex) % targets.size()]);
    }
    engine.finish();
    return 0;
}
