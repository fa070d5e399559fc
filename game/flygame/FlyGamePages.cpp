#include "game/flygame/FlyGamePages.h"

#include "game/app/GameApp.h"
#include "game/app/PageRegistry.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"
#include "game/flygame/TostLayer.h"

void FlyGamePages::registerPages(PageRegistry& registry) {
    registry.addPage(PageId::FlyGame, [](int level, int) -> eng::Scene* {
        FlyGameScene* scene = FlyGameScene::create();
        if (scene && !scene->toGame(level)) return nullptr;
        return scene;
    });
    registry.addPanel(PanelId::DrawPriceDialog, [](int coins, int price) -> eng::Node* {
        return TostLayer::initWithScore(coins, price);
    });
    // The word game's clock is the one tests fix, so a launch draws the same way each run.
    GameApp::setLaunchClock(&FlyGameModel::now);
}
