#pragma once

#include "engine/core/Node.h"

namespace eng {

// Root of a page. Covers the design size and places its origin at its
// position (anchor ignored), so world space is design space.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    std::string describe() const override;

protected:
    Scene() = default;
};

}  // namespace eng
