#pragma once

class PageRegistry;

// What this folder offers the navigation: the more-apps page, the parents'
// page and the home screen's more-apps board.
class MorePages {
public:
    static void registerPages(PageRegistry& registry);
};
