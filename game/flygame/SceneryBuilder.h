#pragma once

#include <string>
#include <utility>

#include "engine/base/Geometry.h"
#include "engine/core/Node.h"
#include "game/flygame/MoveNode.h"

namespace eng {
class Sprite;
}

// What every landscape's scenery is built from: the visible screen's
// geometry, the scenery's random draws (all from the one lrand48 stream, so
// a seeded run lays out the same), and the wiring of a strip pair.
class SceneryBuilder {
public:
    // Reads the visible rectangle from the Director.
    SceneryBuilder();

    // The point at the screen's centre x, `y` above the visible bottom.
    eng::Vec2 atHeight(float y) const { return eng::Vec2(centre.x, origin.y + y); }

    eng::Vec2 origin;
    eng::Size visible;
    eng::Vec2 centre;

    // Uniform in [0, 1).
    static float unit();
    // Uniform in [a, b).
    static float uniform(float a, float b);
    static bool coin();

    // A sprite of image at `at` on parent; null (and nothing added) when the
    // image is missing.
    static eng::Sprite* place(eng::Node* parent, const std::string& image, const eng::Vec2& at, int z);
    static eng::Sprite* place(eng::Node* parent, const std::string& image, const eng::Vec2& at, int z,
                              int tag);

    // Moves each decoration of a strip sideways, as little as needed, so that
    // it lies whole within one pass width of the strip's base x (its copy A's
    // resting x): what crosses that span is seen at the wrap on one copy and
    // not on the other, and jumps or pops. Pictures as wide as a pass stay.
    static void keepInPeriod(eng::Node* strip, float baseX);
    template <class Strip>
    static void keepPairInPeriod(const std::pair<Strip*, Strip*>& pair) {
        if (!pair.first) return;
        const float baseX = pair.first->getPositionX();
        eachCopy(pair, [baseX](Strip* strip) { keepInPeriod(strip, baseX); });
    }

    // Runs fill on each copy of the pair that exists, first copy first.
    template <class Strip, class Fill>
    static void eachCopy(const std::pair<Strip*, Strip*>& pair, Fill fill) {
        for (Strip* strip : {pair.first, pair.second}) {
            if (strip) fill(strip);
        }
    }

    // The pass rule of a pair: at the end of each pass copy A takes B's
    // layout (see MoveNode::copyLayout) and B, when given, reshuffles.
    // Nothing is wired unless both copies exist.
    template <class Strip>
    static void linkCopies(const std::pair<Strip*, Strip*>& pair, bool withPosition, bool withScale,
                           typename Strip::CycleCallback reshuffle = nullptr) {
        if (!pair.first || !pair.second) return;
        keepPairInPeriod(pair);
        eng::Node* b = pair.second;
        pair.first->setCycleCallback([b, withPosition, withScale](eng::Node* a) {
            MoveNode::copyLayout(b, a, withPosition, withScale);
        });
        if (reshuffle) {
            const float baseX = pair.first->getPositionX();
            pair.second->setCycleCallback([baseX, reshuffle](eng::Node* self) {
                reshuffle(self);
                keepInPeriod(self, baseX);
            });
        }
    }
};
