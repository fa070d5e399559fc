/*
 * Hands the registry one factory for each page and for the board, so building waits until a
 * factory is called; the two integers passed in are ignored.
 */
#include "game/more/MorePages.h"

#include "game/app/PageRegistry.h"
#include "game/more/More.h"
#include "game/more/ToParents.h"
#include "game/more/VNMoreIconLayer.h"

void MorePages::registerPages(PageRegistry& registry) {
    registry.addPage(PageId::MoreApps, [](int, int) { return More::createScene(); });
    registry.addPage(PageId::Parents, [](int, int) { return ToParents::createScene(); });
    registry.addPanel(PanelId::MoreAppsBoard,
                      [](int, int) -> eng::Node* { return VNMoreIconLayer::createTheMoreIcon(); });
}
