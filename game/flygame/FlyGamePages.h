#pragma once

class PageRegistry;

// What this folder offers the navigation: the word-shooting scene, the
// drawing page's price dialog, and the game clock the launch seeds from.
class FlyGamePages {
public:
    static void registerPages(PageRegistry& registry);
};
