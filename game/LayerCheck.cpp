// Linked with the whole of app/ (or platform/) and what lies beneath, nothing
// above: it exists to fail to link when a lower folder calls into a higher one.
// Run, it checks that no page comes with app/ itself.

#ifdef TUPPO_LAYER_CHECK_APP
#include <cstdio>

#include "game/app/PageRegistry.h"

int main() {
    const PageRegistry* pages = PageRegistry::getInstance();
    for (PageId page : {PageId::FlyGame, PageId::Puzzle, PageId::PuzzleAlbum, PageId::DrawChooser,
                        PageId::MoreApps, PageId::Parents}) {
        if (pages->hasPage(page)) {
            std::printf("app/ alone registers %s\n", PageRegistry::nameOf(page));
            return 1;
        }
    }
    return 0;
}
#else
int main() {
    return 0;
}
#endif
