/*
 * Creates an off-screen render target and reads its pixels back. init() makes the colour texture
 * first, then attaches it and a depth/stencil renderbuffer to a new framebuffer. Both init() and
 * readPixels() put back the framebuffer that was bound before, so they can run in the middle of
 * other drawing.
 */
#include "engine/render/FrameBuffer.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <new>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"

namespace eng {

FrameBuffer* FrameBuffer::create(int width, int height) {
    auto* fb = new (std::nothrow) FrameBuffer();
    if (fb && fb->init(width, height)) {
        fb->autorelease();
        return fb;
    }
    delete fb;
    return nullptr;
}

// On failure create() deletes the object, so the destructor releases whatever had been made up to
// that point.
bool FrameBuffer::init(int width, int height) {
    _width = width;
    _height = height;
    Texture2D* texture = Texture2D::create();
    if (!texture || !texture->initWithData(nullptr, Texture2D::PixelFormat::RGBA8888, width, height, true)) {
        log("FrameBuffer: cannot make a %d x %d target", width, height);
        return false;
    }
    _texture = texture;
    // Without GL this counts as success and _fbo stays 0, the value readPixels() checks for.
    if (!Texture2D::isGLAvailable()) return true;

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
#ifdef __EMSCRIPTEN__
    // WebGL 1 has no DEPTH24_STENCIL8: its packed format and attachment point are DEPTH_STENCIL.
    glRenderbufferStorage(GL_RENDERBUFFER, 0x84F9 /* GL_DEPTH_STENCIL */, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, 0x821A /* GL_DEPTH_STENCIL_ATTACHMENT */, GL_RENDERBUFFER,
                              _depthStencil);
#else
    // One packed renderbuffer serves both purposes, so it is attached twice, once as depth and
    // once as stencil.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
#endif
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // New storage has undefined contents; clearing makes the target start out transparent.
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Restored before the status is acted on, so a failed init() does not leave its own
    // framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("FrameBuffer: incomplete (0x%x) for %d x %d", status, width, height);
        return false;
    }
    return true;
}

FrameBuffer::~FrameBuffer() {
    if (Texture2D::isGLAvailable()) {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    }
    _texture = nullptr;
}

// The output is emptied first, so it holds no old pixels when this returns false.
bool FrameBuffer::readPixels(std::vector<uint8_t>& rgbaTopDown) const {
    rgbaTopDown.clear();
    if (!Texture2D::isGLAvailable() || !_fbo) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    std::vector<uint8_t> raw(std::size_t(_width) * _height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    rgbaTopDown.resize(raw.size());
    // GL returns the bottom row first, so rows are copied in reverse: with a height of 3, output
    // row 0 comes from raw row 2. Four bytes per pixel always meet the pack alignment of 4, so
    // rows have no padding.
    const std::size_t row = std::size_t(_width) * 4;
    for (int y = 0; y < _height; ++y) {
        std::memcpy(&rgbaTopDown[std::size_t(y) * row], &raw[std::size_t(_height - 1 - y) * row], row);
    }
    return true;
}

}  // namespace eng
