#include "game/flygame/WeakNodeHandle.h"

#include <new>

#include "engine/core/Node.h"

namespace {

constexpr const char* kAnchorName = "weak-node-handle";

// Rides on the node and clears every handle's slot when the node is
// cleaned up or destroyed.
class Anchor : public eng::NodeComponent {
public:
    explicit Anchor(eng::Node* node) : slot(std::make_shared<eng::Node*>(node)) {}
    ~Anchor() override { *slot = nullptr; }
    void onOwnerCleanup() override { *slot = nullptr; }
    void onDetach() override { *slot = nullptr; }

    std::shared_ptr<eng::Node*> slot;
};

}  // namespace

void WeakNodeHandle::reset(eng::Node* node) {
    _slot.reset();
    if (!node) return;
    auto* anchor = static_cast<Anchor*>(node->getComponent(kAnchorName));
    if (!anchor || !*anchor->slot) {
        // A node cleaned up once may come back (re-added); give it a fresh slot
        // so handles taken before the cleanup stay cleared.
        anchor = new (std::nothrow) Anchor(node);
        if (!anchor) return;
        node->addComponent(anchor, kAnchorName);
        anchor->release();
    }
    _slot = anchor->slot;
}

eng::Node* WeakNodeHandle::get() const {
    if (!_slot) return nullptr;
    eng::Node* node = *_slot;
    if (!node || !node->getParent()) return nullptr;
    return node;
}
