#pragma once

class PageRegistry;

// Every page folder's registration, run once when the program loads (the
// build links this source into every program that links the game, so the
// linker cannot leave it out). Idempotent: running it again re-registers the
// same factories.
class GamePages {
public:
    static void registerAll(PageRegistry& registry);
    static void registerAll();
};
