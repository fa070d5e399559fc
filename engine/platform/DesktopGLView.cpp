/*
 * Owns the GL renderer of the desktop views and copies a finished frame on request. A request
 * raises a flag, the next swapBuffers reads the pixels before presenting, and takeCapture hands
 * them over once. Until createRenderer has run, getRenderer gives null and reading pixels fails.
 */
#include "engine/platform/DesktopGLView.h"

#include "engine/render/GLRenderer.h"

namespace eng {

DesktopGLView::~DesktopGLView() {
    destroyRenderer();
}

bool DesktopGLView::createRenderer() {
    if (!_renderer) _renderer = new GLRenderer();
    return true;
}

void DesktopGLView::destroyRenderer() {
    delete _renderer;
    _renderer = nullptr;
}

Renderer* DesktopGLView::getRenderer() {
    if (!_renderer) return nullptr;
    // The Director asks for the renderer each frame: a good moment to keep it in step with the view.
    bindFramebuffer();
    _renderer->setDesignSize(_designResolutionSize);
    _renderer->setViewportRect(_viewport);
    return _renderer;
}

void DesktopGLView::setFrameSize(float width, float height) {
    GLView::setFrameSize(width, height);
}

void DesktopGLView::drawableSize(int& width, int& height) const {
    width = int(_frameSize.width);
    height = int(_frameSize.height);
}

bool DesktopGLView::readFramePixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!_renderer) return false;
    bindFramebuffer();
    drawableSize(width, height);
    return _renderer->readPixels(0, 0, width, height, rgba);
}

void DesktopGLView::swapBuffers() {
    if (_captureRequested) {
        _captureRequested = false;
        // A failed read also clears _hasCapture, so takeCapture cannot return an older frame.
        _hasCapture = readFramePixels(_capture, _captureWidth, _captureHeight);
    }
    present();
}

bool DesktopGLView::takeCapture(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!_hasCapture) return false;
    _hasCapture = false;
    // Swapping avoids copying a whole frame; the caller's old buffer becomes the storage for the
    // next capture.
    rgba.swap(_capture);
    width = _captureWidth;
    height = _captureHeight;
    return true;
}

}  // namespace eng
