#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

// One unit of drawing work queued during the visit. The concrete commands
// live in engine/render (TrianglesCommand, CustomCommand, StencilCommand,
// RenderTargetCommand); the renderer switches on the type.
class RenderCommand {
public:
    enum class Type : uint8_t {
        Unknown,
        Triangles,     // textured/coloured vertices, batched with neighbours of the same state
        Custom,        // a function run at its place in the sorted order
        Stencil,       // clipping push / switch-to-content / pop
        RenderTarget,  // framebuffer push / pop
    };

    explicit RenderCommand(Type type = Type::Unknown) : _type(type) {}
    virtual ~RenderCommand() = default;
    Type getType() const { return _type; }

    float globalZOrder = 0.0f;

protected:
    Type _type;
};

// The renderer sees the frame as: beginFrame, the visit adds commands,
// render() executes them (sorted by global z, stable, then batched), endFrame.
// Commands are not copied: whoever adds one keeps it alive until render() ran
// (nodes keep theirs as members).
// This base class is also the null renderer: it counts what it is given
// and draws nothing, so logic tests run without any GL.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Size& /*framebufferPixels*/, const Color4F& /*clearColor*/) {
        _commandsThisFrame = 0;
        _groupDepth = 0;
    }
    virtual void addCommand(RenderCommand* /*command*/) { ++_commandsThisFrame; }
    // Commands added between pushGroup and popGroup are sorted among themselves and
    // drawn together where the group sits (at globalZOrder) in the enclosing list.
    // Render targets and clipping use groups so their content is not interleaved with
    // the rest of the scene.
    virtual void pushGroup(float /*globalZOrder*/) { ++_groupDepth; }
    virtual void popGroup() {
        if (_groupDepth > 0) --_groupDepth;
    }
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

    // Reads back the framebuffer that is bound now (rows top to bottom, RGBA8).
    // The null renderer has no pixels.
    virtual bool readPixels(int /*x*/, int /*y*/, int /*width*/, int /*height*/,
                            std::vector<uint8_t>& /*rgbaTopDown*/) {
        return false;
    }

    // On-demand drawing (play in a window): a frame that would draw exactly what the
    // last drawn frame drew is not drawn at all, and the view is not swapped, so a
    // still page costs no rendering. Off by default (tests, scripts, shots).
    virtual void setDrawOnDemand(bool /*on*/) {}
    virtual bool isDrawOnDemand() const { return false; }
    // The next frame draws whatever it finds (the window was exposed or restored).
    virtual void requestRedraw() {}
    // False when the last render() kept the previous picture.
    virtual bool wasFrameDrawn() const { return true; }

    // Draw calls issued by the last render() (0 for the null renderer).
    virtual std::size_t getDrawCallsLastFrame() const { return 0; }

    // The design-space projection the visit uses (maps design pixels to the viewport).
    void setDesignSize(const Size& size) { _designSize = size; }
    const Size& getDesignSize() const { return _designSize; }
    // Where the design area lands in the framebuffer, in pixels (origin bottom-left).
    void setViewportRect(const Rect& pixels) { _viewportRect = pixels; }
    const Rect& getViewportRect() const { return _viewportRect; }

    std::size_t getCommandsThisFrame() const { return _commandsThisFrame; }

protected:
    std::size_t _commandsThisFrame = 0;
    int _groupDepth = 0;
    Size _designSize{1920, 1080};
    Rect _viewportRect{0, 0, 1920, 1080};
};

}  // namespace eng
