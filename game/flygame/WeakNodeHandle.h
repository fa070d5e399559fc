#pragma once

#include <memory>

namespace eng {
class Node;
}

// A handle to a node that reads null once the node is gone: destroyed,
// cleaned up (removed with cleanup, or its scene torn down) or detached
// from its parent. Shells and the vehicle keep their targets this way so a
// target that left the play is never touched. Main thread only.
class WeakNodeHandle {
public:
    WeakNodeHandle() = default;
    explicit WeakNodeHandle(eng::Node* node) { reset(node); }

    void reset(eng::Node* node = nullptr);
    // The node while it is still in play, else null.
    eng::Node* get() const;
    template <class T>
    T* as() const {
        return static_cast<T*>(get());
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    // Shared with a component attached to the node, which clears it.
    std::shared_ptr<eng::Node*> _slot;
};
