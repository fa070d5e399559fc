#include "game/GamePages.h"

#include "game/app/PageRegistry.h"
#include "game/draw/DrawPages.h"
#include "game/flygame/FlyGamePages.h"
#include "game/memorycard/MemoryCardPages.h"
#include "game/more/MorePages.h"

void GamePages::registerAll(PageRegistry& registry) {
    FlyGamePages::registerPages(registry);
    MemoryCardPages::registerPages(registry);
    DrawPages::registerPages(registry);
    MorePages::registerPages(registry);
}

void GamePages::registerAll() {
    registerAll(*PageRegistry::getInstance());
}

namespace {

// Before main: the pages are there before any GameApp, fixture or host exists.
const bool g_registered = (GamePages::registerAll(), true);

}  // namespace
