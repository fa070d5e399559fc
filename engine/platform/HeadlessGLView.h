#pragma once

#include <EGL/egl.h>

#include "engine/base/RefPtr.h"
#include "engine/platform/DesktopGLView.h"

namespace eng {

class FrameBuffer;

// Off-screen GL: an EGL context on Mesa that needs no display (the surfaceless
// platform first, then the device platform, the default display last). The
// Director draws into a frame buffer object of the frame size.
class HeadlessGLView : public DesktopGLView {
public:
    // Null (logged) when no EGL/GLES2 context can be made.
    static HeadlessGLView* create(int width = 1920, int height = 1080);
    ~HeadlessGLView() override;

    bool isOpenGLReady() const override { return _context != EGL_NO_CONTEXT; }
    void setFrameSize(float width, float height) override;
    void makeCurrent();

protected:
    void bindFramebuffer() override;

private:
    HeadlessGLView() = default;
    bool init(int width, int height);
    void resizeTarget();

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    RefPtr<FrameBuffer> _target;
};

}  // namespace eng
