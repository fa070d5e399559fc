/*
 * Keeps two maps from id to factory, one for pages and one for panels, and builds a scene or node
 * by looking up its id and calling what is stored. Registration has to come before creation; an id
 * without an entry gives null and a log line that takes its wording from nameOf.
 */
#include "game/app/PageRegistry.h"

#include <utility>

#include "engine/base/Log.h"

PageRegistry* PageRegistry::getInstance() {
    // Built on first use, so registrations made while the program loads find it ready.
    static PageRegistry registry;
    return &registry;
}

void PageRegistry::addPage(PageId id, SceneFactory factory) {
    // Empty factories are never stored, so a found entry can be called without a test; calling an
    // empty std::function would throw.
    if (factory) {
        _pages[id] = std::move(factory);
    } else {
        _pages.erase(id);
    }
}

void PageRegistry::addPanel(PanelId id, PanelFactory factory) {
    if (factory) {
        _panels[id] = std::move(factory);
    } else {
        _panels.erase(id);
    }
}

bool PageRegistry::hasPage(PageId id) const {
    return _pages.count(id) != 0;
}

bool PageRegistry::hasPanel(PanelId id) const {
    return _panels.count(id) != 0;
}

PageRegistry::SceneFactory PageRegistry::pageFactory(PageId id) const {
    auto it = _pages.find(id);
    // Returns a copy, which stays usable after the entry is replaced or removed.
    return it == _pages.end() ? SceneFactory() : it->second;
}

PageRegistry::PanelFactory PageRegistry::panelFactory(PanelId id) const {
    auto it = _panels.find(id);
    return it == _panels.end() ? PanelFactory() : it->second;
}

eng::Scene* PageRegistry::createPage(PageId id, int level, int num) const {
    auto it = _pages.find(id);
    if (it == _pages.end()) {
        eng::log("PageRegistry: no page is registered for %s", nameOf(id));
        return nullptr;
    }
    // A null from the factory is passed on without a log line here.
    return it->second(level, num);
}

eng::Node* PageRegistry::createPanel(PanelId id, int first, int second) const {
    auto it = _panels.find(id);
    if (it == _panels.end()) {
        eng::log("PageRegistry: nothing is registered for %s", nameOf(id));
        return nullptr;
    }
    // The numbers keep their order: for the price dialog the first is the coins, the second the
    // price.
    return it->second(first, second);
}

const char* PageRegistry::nameOf(PageId id) {
    switch (id) {
        case PageId::FlyGame:
            return "the word-shooting scene";
        case PageId::Puzzle:
            return "the puzzle page";
        case PageId::PuzzleAlbum:
            return "the puzzle album";
        case PageId::DrawChooser:
            return "the drawing chooser";
        case PageId::MoreApps:
            return "the more-apps page";
        case PageId::Parents:
            return "the parents' page";
    }
    // Reached only by a value outside the enumerators, such as a cast number.
    return "an unknown page";
}

const char* PageRegistry::nameOf(PanelId id) {
    switch (id) {
        case PanelId::DrawPriceDialog:
            return "the drawing page's price dialog";
        case PanelId::MoreAppsBoard:
            return "the more-apps board";
    }
    return "an unknown panel";
}
