#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/GLView.h"

namespace eng {

class GLRenderer;

// What the window and the headless view share: the GL renderer, keeping the
// renderer's design size and viewport in step with the view, and frame capture
// (read between rendering and presenting, as a window's back buffer is gone after the swap).
class DesktopGLView : public GLView {
public:
    ~DesktopGLView() override;

    Renderer* getRenderer() override;
    void swapBuffers() override;
    void setFrameSize(float width, float height) override;

    // The next swapBuffers() keeps a copy of the frame.
    void requestCapture() { _captureRequested = true; }
    // The captured frame, RGBA rows top to bottom. False when none was taken.
    bool takeCapture(std::vector<uint8_t>& rgba, int& width, int& height);
    // Reads what is in the framebuffer now (before the swap).
    bool readFramePixels(std::vector<uint8_t>& rgba, int& width, int& height);

protected:
    DesktopGLView() = default;
    // Called with the context current; makes the renderer.
    bool createRenderer();
    void destroyRenderer();
    virtual void present() {}
    // Size of the framebuffer in pixels (the drawable may differ from the window in points).
    virtual void drawableSize(int& width, int& height) const;
    virtual void bindFramebuffer() {}

    GLRenderer* _renderer = nullptr;

private:
    bool _captureRequested = false;
    bool _hasCapture = false;
    std::vector<uint8_t> _capture;
    int _captureWidth = 0;
    int _captureHeight = 0;
};

}  // namespace eng
