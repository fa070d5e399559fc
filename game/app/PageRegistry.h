#pragma once

#include <functional>
#include <map>

namespace eng {
class Node;
class Scene;
}  // namespace eng

// The pages of the folders above app/, by the names the navigation gives them.
enum class PageId {
    FlyGame,      // the word-shooting scene of a level (level)
    Puzzle,       // the picture puzzle (set, puzzle)
    PuzzleAlbum,  // the puzzle's album (set, page)
    DrawChooser,  // the drawing chooser
    MoreApps,     // the more-apps page
    Parents,      // the parents' page
};

// Layers of those folders that the home screen shows over itself.
enum class PanelId {
    DrawPriceDialog,  // the coin price dialog of the drawing page (coins, price)
    MoreAppsBoard,    // the more-apps icon board
};

// Each page folder registers its factories here (GamePages::registerAll runs every
// folder's registration), so app/ builds the pages by id and links without them.
// Main thread only.
class PageRegistry {
public:
    // The two numbers are the page's own (see PageId); pages that take none ignore them.
    using SceneFactory = std::function<eng::Scene*(int level, int num)>;
    using PanelFactory = std::function<eng::Node*(int first, int second)>;

    static PageRegistry* getInstance();

    // A new factory replaces the old one; an empty one removes the entry.
    void addPage(PageId id, SceneFactory factory);
    void addPanel(PanelId id, PanelFactory factory);
    bool hasPage(PageId id) const;
    bool hasPanel(PanelId id) const;
    // What is registered (empty if nothing), so a caller can put it back.
    SceneFactory pageFactory(PageId id) const;
    PanelFactory panelFactory(PanelId id) const;

    // Null when the factory fails, or, with one log line, when nothing is registered.
    eng::Scene* createPage(PageId id, int level = 0, int num = 0) const;
    eng::Node* createPanel(PanelId id, int first = 0, int second = 0) const;

    static const char* nameOf(PageId id);
    static const char* nameOf(PanelId id);

private:
    std::map<PageId, SceneFactory> _pages;
    std::map<PanelId, PanelFactory> _panels;
};
