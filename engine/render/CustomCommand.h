#pragma once

#include <functional>

#include "engine/core/Renderer.h"

namespace eng {

// Runs a function at its place in the sorted order, after the renderer has
// flushed everything before it. The function may issue its own GL calls; it
// must leave the bound program/texture/blend to the renderer (call
// GLRenderer::invalidateStateCache() if it changes them). Never run by the
// null renderer.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::Custom) {}
    void init(float globalZ, std::function<void()> fn) {
        globalZOrder = globalZ;
        func = std::move(fn);
    }
    std::function<void()> func;
};

}  // namespace eng
