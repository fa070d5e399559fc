#pragma once

#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"

namespace eng {
class Node;
class Scene;
class Touch;
}  // namespace eng

// The parents' page: a fixed text on paper in a vertical scroll view under
// a frame with a title; the home button and the Back key lead home. The
// maker's contact lines are release settings of the build (a line whose
// setting is empty is left out); the text ends with what this build sends
// over the network, and when.
class ToParents : public eng::Layer, public eng::ScrollViewDelegate {
public:
    static eng::Scene* createScene();
    static ToParents* create();
    bool init() override;

    void initSprites();
    void delayCallback();
    void scrollViewDidScroll(eng::ScrollView* view) override;

    int getLowestPosition() const { return _lowestPosition; }

    // The maker's contact lines (build settings TUPPO_CONTACT_MAIL,
    // TUPPO_CONTACT_ACCOUNT, TUPPO_CONTACT_GROUP).
    struct Contact {
        std::string mail;
        std::string account;  // 公众号
        std::string group;    // 家长交流群
    };
    static Contact releaseContact();

    // Everything the game asks of a server. The privacy statement is written
    // from this list, and a test holds it against the requests a full walk
    // through the game really makes.
    enum class When { LaunchOnline, MorePage };
    struct OutboundRequest {
        const char* method;
        // The path on the server; empty for the icon addresses the goods list names.
        const char* path;
        When when;
        // The statement's line(s) for it.
        const char* stated;
    };
    static const std::vector<OutboundRequest>& outboundRequests();

    // The page's text, each line ending in "\n": the pitch, the contact
    // block, the maker and the privacy statement, separated by empty lines.
    static std::string textFor(const Contact& contact);
    static std::string pageText() { return textFor(releaseContact()); }

    static constexpr int kHomeButtonTag = 0;
    static constexpr int kHitAreaTag = 1;
    static constexpr int kScrollViewTag = 1000;
    static constexpr int kPaperTag = 1;
    static constexpr int kFooterTag = 2;

protected:
    ToParents() = default;

    int _lowestPosition = 0;
};
