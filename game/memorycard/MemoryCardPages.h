#pragma once

class PageRegistry;

// What this folder offers the navigation: the puzzle and its album.
class MemoryCardPages {
public:
    static void registerPages(PageRegistry& registry);
};
