#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class Texture2D;

// An off-screen target: an RGBA8 colour texture plus a depth/stencil
// renderbuffer (so clipping works inside it). Bound through
// RenderTargetCommand. Without GL it still has its texture (size only).
class FrameBuffer : public Ref {
public:
    static FrameBuffer* create(int width, int height);
    ~FrameBuffer() override;

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    GLuint getFBO() const { return _fbo; }
    // Premultiplied colour; its rows are bottom-up (as GL renders them).
    Texture2D* getTexture() const { return _texture; }

    // Reads the whole target (RGBA, rows top to bottom). Binds and restores the framebuffer.
    bool readPixels(std::vector<uint8_t>& rgbaTopDown) const;

private:
    FrameBuffer() = default;
    bool init(int width, int height);

    int _width = 0;
    int _height = 0;
    GLuint _fbo = 0;
    GLuint _depthStencil = 0;
    RefPtr<Texture2D> _texture;
};

}  // namespace eng
