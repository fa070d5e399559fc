#pragma once

#include <functional>
#include <string>

#include "engine/platform/DesktopGLView.h"

namespace eng {

// The browser's canvas with a WebGL 1 (GLES2) context. The canvas fills the
// page; its drawing buffer is the page's real size times the device pixel
// ratio, so the design resolution maps onto device pixels (exact fit, as on
// the desktop). Touches (ids 1..) and the mouse (id 0) become engine touches;
// Escape and Backspace are the Back key, and so is the browser's Back button
// (the page calls backPressed()). A hidden tab is the background.
class WebGLView : public DesktopGLView {
public:
    // Null (logged) when the page has no WebGL.
    static WebGLView* create(const std::string& canvasSelector = "#canvas");
    ~WebGLView() override;

    bool isOpenGLReady() const override { return _context != 0; }
    // The size is followed through resize events; nothing to poll.
    void pollEvents() override {}

    // One press and release of the Back key.
    void backPressed();
    void setBackground(bool background);
    bool isInBackground() const { return _background; }
    // Keeps the drawing buffer at CSS size x device pixel ratio.
    void syncFrameSize();

    // CSS pixels of the canvas (top-left origin) -> design point.
    Vec2 cssToDesign(double x, double y) const;
    const std::string& selector() const { return _selector; }

    // Event entry points (called from the browser's callbacks).
    void mouse(int phase, double x, double y);
    void touch(int phase, int id, double x, double y);

protected:
    void drawableSize(int& width, int& height) const override;
    void bindFramebuffer() override;

private:
    WebGLView() = default;
    bool init(const std::string& canvasSelector);

    std::string _selector;
    int _context = 0;
    bool _mouseDown = false;
    bool _background = false;
    double _cssWidth = 1;
    double _cssHeight = 1;
};

}  // namespace eng
