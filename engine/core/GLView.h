#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

enum class ResolutionPolicy {
    EXACT_FIT,  // the design area is stretched to the frame; aspect ratio not kept
    NO_BORDER,
    SHOW_ALL,
    FIXED_HEIGHT,
    FIXED_WIDTH,
};

class Renderer;

// The surface the Director draws into: a desktop window, an off-screen GL
// context or nothing at all. Holds the frame size (pixels) and the design
// resolution, and converts frame coordinates (y down) to design (y up).
class GLView : public Ref {
public:
    ~GLView() override = default;

    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frameSize; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }

    // Part of the design area that is on screen (all of it with EXACT_FIT).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Viewport in frame pixels that the design area maps to.
    const Rect& getViewportRect() const { return _viewport; }

    // Frame pixel (origin top-left, y down) -> design point (origin bottom-left, y up).
    Vec2 frameToDesign(const Vec2& framePoint) const;
    Vec2 designToFrame(const Vec2& designPoint) const;

    // The renderer that draws into this view; owned by the view.
    virtual Renderer* getRenderer() = 0;
    virtual bool isOpenGLReady() const = 0;
    virtual void swapBuffers() {}
    // Reads platform input and forwards it to the Director's dispatcher.
    virtual void pollEvents() {}
    // Sleeps until an input or window event is waiting or the time is up (a still
    // screen's loop); a view without events just sleeps.
    virtual void waitForEvents(double seconds);
    virtual bool windowShouldClose() const { return _shouldClose; }
    virtual void requestClose() { _shouldClose = true; }
    virtual void end() { _shouldClose = true; }
    virtual void setViewName(const std::string& name) { _viewName = name; }
    const std::string& getViewName() const { return _viewName; }

protected:
    void updateDesignResolution();

    Size _frameSize{1920, 1080};
    Size _designResolutionSize{1920, 1080};
    ResolutionPolicy _policy = ResolutionPolicy::EXACT_FIT;
    Rect _viewport{0, 0, 1920, 1080};
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    bool _shouldClose = false;
    std::string _viewName;
};

// A view with no GL at all: the frame is a plain size and the renderer is
// the null renderer. Used by logic tests and --null-render.
class NullGLView : public GLView {
public:
    static NullGLView* create(float width = 1920, float height = 1080);
    ~NullGLView() override;
    Renderer* getRenderer() override;
    bool isOpenGLReady() const override { return true; }

private:
    NullGLView() = default;
    Renderer* _renderer = nullptr;
};

}  // namespace eng
