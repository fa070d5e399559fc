#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/core/Renderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class CustomCommand;
class FrameBuffer;
class GLProgram;
class RenderTargetCommand;
class StencilCommand;
class Texture2D;

// The OpenGL ES 2.0 renderer. Per frame: commands (and groups) are sorted by
// global z, stable, so equal z keeps the visit order; consecutive triangle
// commands with the same texture, program, blend and threshold are merged into
// one draw call. Needs a current GL context when created and when used.
class GLRenderer : public Renderer {
public:
    GLRenderer();
    ~GLRenderer() override;

    void beginFrame(const Size& framebufferPixels, const Color4F& clearColor) override;
    void addCommand(RenderCommand* command) override;
    void pushGroup(float globalZOrder) override;
    void popGroup() override;
    void render() override;
    void drawColorRect(const AffineTransform& transform, const Size& size, const Color4B& color,
                       float globalZOrder) override;
    void endFrame() override;
    bool isNull() const override { return false; }
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgbaTopDown) override;
    std::size_t getDrawCallsLastFrame() const override { return _drawCallsLastFrame; }
    void setDrawOnDemand(bool on) override;
    bool isDrawOnDemand() const override { return _onDemand; }
    void requestRedraw() override { _redrawRequested = true; }
    bool wasFrameDrawn() const override { return _frameDrawn; }
    // Frames on-demand drawing left undrawn since the renderer was made.
    std::size_t getFramesSkipped() const { return _framesSkipped; }

    // Design rect -> normalised device coordinates (y up).
    static AffineTransform orthoProjection(const Rect& designRect);
    const AffineTransform& getProjection() const { return _projection; }
    // The framebuffer that is bound at this point of render() (0: the screen).
    GLuint getCurrentFramebuffer() const;
    // Stencil levels in use at this point of render().
    int getStencilDepth() const { return int(_stencilStack.size()); }

    // For custom commands that changed GL state behind the renderer's back.
    void invalidateStateCache();
    // Quads queued through drawColorRect this frame (for tests/stats).
    std::size_t getVerticesLastFrame() const { return _verticesLastFrame; }

private:
    struct Entry {
        float z;
        uint32_t seq;
        RenderCommand* command;  // null: a group
        int group;
    };
    struct Queue {
        std::vector<Entry> entries;
    };
    struct Target {
        GLuint fbo;
        Rect viewport;
        AffineTransform projection;
    };
    struct BatchState {
        Texture2D* texture;
        GLProgram* program;
        BlendFunc blend;
        float threshold;
    };
    struct StencilLevel {
        bool inverted;
        float threshold;
        bool writingMask;
    };

    void clearScreen();
    void resetQueues();
    // A digest of everything this frame would draw; false when a command cannot be
    // compared (a custom command, uniforms set by a callback).
    bool frameSignature(uint64_t& signature) const;
    void processQueue(int queueIndex);
    void drawTriangles(TrianglesCommand* command);
    void flush();
    void runCustom(CustomCommand* command);
    void runStencil(StencilCommand* command);
    void runRenderTarget(RenderTargetCommand* command);
    void applyStencilForContent();
    void setupBuffers();
    void applyProjection(GLProgram* program);

    std::vector<Queue> _queues;
    std::vector<int> _groupStack;
    uint32_t _seq = 0;

    // Batch being filled.
    std::vector<V2F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    TrianglesCommand* _batchKey = nullptr;
    BatchState _batch{};
    GLProgram* _progTextured = nullptr;
    GLProgram* _progColor = nullptr;
    GLProgram* _progAlphaTest = nullptr;
    GLuint _vbo = 0;
    GLuint _ibo = 0;

    // Bound-state cache.
    GLProgram* _boundProgram = nullptr;
    GLuint _boundTexture = 0;
    BlendFunc _boundBlend{GL_ZERO, GL_ZERO};
    bool _blendEnabled = false;
    float _boundThreshold = -1.0f;
    bool _stateValid = false;

    AffineTransform _projection;
    Rect _viewport;
    GLuint _currentFbo = 0;
    GLuint _screenFbo = 0;
    std::vector<Target> _targetStack;
    std::vector<StencilLevel> _stencilStack;
    // Stencil stacks are per target: an FBO starts with no clip.
    std::vector<std::vector<StencilLevel>> _savedStencil;

    // Commands made by drawColorRect this frame (stable addresses).
    std::deque<TrianglesCommand> _colorCommands;
    std::deque<V2F_C4B_T2F_Quad> _colorQuads;
    std::size_t _colorUsed = 0;

    std::size_t _drawCalls = 0;
    std::size_t _drawCallsLastFrame = 0;
    std::size_t _verticesThisFrame = 0;
    std::size_t _verticesLastFrame = 0;
    Color4F _clearColor;
    Size _framebufferPixels;

    bool _onDemand = false;
    bool _redrawRequested = true;
    bool _frameDrawn = true;
    bool _haveSignature = false;
    uint64_t _lastSignature = 0;
    uint64_t _lastTextureGeneration = 0;
    std::size_t _framesSkipped = 0;
};

}  // namespace eng
