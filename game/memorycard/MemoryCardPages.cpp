/*
 * Hands the page registry one scene factory each for the puzzle and its album, so a scene is built
 * when its factory is called.
 */
#include "game/memorycard/MemoryCardPages.h"

#include "game/app/PageRegistry.h"
#include "game/memorycard/Achieve.h"
#include "game/memorycard/MemoryCard.h"

void MemoryCardPages::registerPages(PageRegistry& registry) {
    registry.addPage(PageId::Puzzle, [](int level, int num) { return MemoryCard::createScene(level, num); });
    registry.addPage(PageId::PuzzleAlbum,
                     [](int level, int num) { return Achieve::createScene(level, num); });
}
