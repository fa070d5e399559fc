#pragma once

#include "engine/core/Renderer.h"

namespace eng {

// Nested stencil clipping. A clipping node queues, in one group:
//   BeginMask  -> the stencil (mask) nodes are drawn: they write the stencil only,
//                 textured ones through the alpha test when alphaThreshold < 1;
//   BeginContent -> the clipped children are drawn where the mask is (or is not,
//                 when inverted), and inside every enclosing clip;
//   End        -> the clip is popped, the enclosing clip (if any) applies again.
// Up to 8 levels deep (one stencil bit each).
class StencilCommand : public RenderCommand {
public:
    enum class Phase { BeginMask, BeginContent, End };

    StencilCommand() : RenderCommand(Type::Stencil) {}
    void init(float globalZ, Phase p, float threshold = 1.0f, bool invert = false) {
        globalZOrder = globalZ;
        phase = p;
        alphaThreshold = threshold;
        inverted = invert;
    }

    Phase phase = Phase::BeginMask;
    // 1: the whole quad of each mask node counts; < 1: only texels with alpha above it.
    float alphaThreshold = 1.0f;
    bool inverted = false;
};

}  // namespace eng
