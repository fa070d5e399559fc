// The word-shooting game's level file from arbitrary bytes: the model either
// refuses it or plays it, and every card, wave, hazard and hit it then builds
// stays within what the level can show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FuzzGame.h"
#include "game/flygame/Danger.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameModel.h"

namespace {

std::time_t fixedClock() {
    return 1000;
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
    }
    engine.finish();
    return 0;
}
