#pragma once

class PageRegistry;

// What this folder offers the navigation: the drawing chooser, and the
// receivers of the host's photos.
class DrawPages {
public:
    static void registerPages(PageRegistry& registry);
};
