#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

// One unit of drawing work queued during the visit. The GL renderer in
// engine/render derives its concrete commands (quads, custom, group, ...).
class RenderCommand {
public:
    virtual ~RenderCommand() = default;
    float globalZOrder = 0.0f;
};

// The renderer sees the frame as: beginFrame, the visit adds commands,
// render() executes them (sorted by global z, batched), endFrame.
// This base class is also the null renderer: it counts what it is given
// and draws nothing, so logic tests run without any GL.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Size& /*framebufferPixels*/, const Color4F& /*clearColor*/) {
        _commandsThisFrame = 0;
    }
    virtual void addCommand(RenderCommand* /*command*/) { ++_commandsThisFrame; }
    virtual void render() {}
    // An untextured rectangle (0, 0, size) under the transform, in the
    // displayed colour: what colour layers draw. Counted by the null renderer.
    virtual void drawColorRect(const AffineTransform& /*transform*/, const Size& /*size*/,
                               const Color4B& /*color*/, float /*globalZOrder*/) {
        ++_commandsThisFrame;
    }
    virtual void endFrame() {}
    // True when nothing reaches a GL context (null backend).
    virtual bool isNull() const { return true; }

    // The design-space projection the visit uses (maps design pixels to the viewport).
    void setDesignSize(const Size& size) { _designSize = size; }
    const Size& getDesignSize() const { return _designSize; }

    std::size_t getCommandsThisFrame() const { return _commandsThisFrame; }

protected:
    std::size_t _commandsThisFrame = 0;
    Size _designSize;
};

}  // namespace eng
