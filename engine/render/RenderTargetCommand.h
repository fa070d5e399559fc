#pragma once

#include <cstdint>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/core/Renderer.h"

namespace eng {

class FrameBuffer;

// Pushes or pops a render target. Begin binds the frame buffer, sets its
// viewport and projection and clears what is asked; End restores the target,
// viewport and projection that were current before the matching Begin.
// Queue them inside a renderer group (pushGroup/popGroup) so that the content
// stays between them after sorting.
class RenderTargetCommand : public RenderCommand {
public:
    enum class Phase { Begin, End };

    RenderTargetCommand() : RenderCommand(Type::RenderTarget) {}

    Phase phase = Phase::Begin;
    FrameBuffer* target = nullptr;  // null: the default framebuffer
    // Viewport in the target's pixels (origin bottom-left).
    Rect viewport;
    // Design space -> normalised device coordinates while the target is bound.
    // keepProjection: use the one that is current (the screen's) instead.
    AffineTransform projection;
    bool keepProjection = false;

    bool clearColor = false;
    bool clearDepthStencil = false;
    Color4F color{0, 0, 0, 0};
};

}  // namespace eng
