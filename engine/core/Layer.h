#pragma once

#include "engine/core/Node.h"

namespace eng {

// A full-screen container (design size); like a scene it is positioned by
// its origin, not its anchor.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    std::string describe() const override;

protected:
    Layer() = default;
};

}  // namespace eng
