/*
 * Turns queued render commands into GL calls, merging neighbouring triangle commands into batches.
 * addCommand(), pushGroup() and popGroup() only fill a tree of queues. render() walks it from
 * queue 0 through processQueue(), which sorts by z, collects triangles and flushes them before any
 * command that changes GL state. The frame order is beginFrame(), render(), endFrame(), though
 * commands may be queued earlier. Clips and render targets are kept on stacks so that they can
 * nest. When drawing on demand, a digest of the commands lets render() skip a frame that repeats
 * the last one.
 */
#include "engine/render/GLRenderer.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/FrameBuffer.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/RenderTargetCommand.h"
#include "engine/render/StencilCommand.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureFormats.h"

namespace eng {

namespace {
// Indices are uint16_t and reach vertex 65535 at most, so a batch can hold no more than 65536
// vertices.
constexpr std::size_t kMaxBatchVertices = 65536;
// Each clip level owns one bit, and an eight-bit stencil buffer has room for eight.
constexpr int kMaxStencilDepth = 8;
}  // namespace

// GL is flagged as available first, because textures and programs check that flag before they
// touch it. The index reserve fits a full batch of quads: 65536 / 4 * 6 = 98304.
GLRenderer::GLRenderer() : _queues(1), _groupStack(1, 0) {
    Texture2D::setGLAvailable(true);
    TextureFormats::queryGL();
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    _vertices.reserve(kMaxBatchVertices);
    _indices.reserve(kMaxBatchVertices / 4 * 6);
    // Commands may arrive before the first beginFrame (an off-screen target drawn at start-up).
    _queues.assign(1, Queue{});
    _groupStack.assign(1, 0);
}

// GL objects are released while the flag still says GL is available; clearing it comes after that,
// and from then on GLProgram's destructor makes no GL call.
GLRenderer::~GLRenderer() {
    glDeleteBuffers(1, &_vbo);
    glDeleteBuffers(1, &_ibo);
    Texture2D::releaseWhiteTexture();
    // The programs' GL objects die with the context; relink on the next one.
    GLProgramCache::getInstance()->invalidateAll();
    Texture2D::setGLAvailable(false);
    TextureFormats::forget();
}

// Maps r onto clip space, -1 to 1 on both axes. For x from 100 to 300, sx is 2 / 200 = 0.01 and
// the offset is -1 - 1 = -2, so 100 lands on -1 and 300 on 1. Width and height are divisors and
// must not be zero.
AffineTransform GLRenderer::orthoProjection(const Rect& r) {
    const float sx = 2.0f / r.size.width, sy = 2.0f / r.size.height;
    return {sx, 0, 0, sy, -1.0f - r.origin.x * sx, -1.0f - r.origin.y * sy};
}

void GLRenderer::beginFrame(const Size& framebufferPixels, const Color4F& clearColor) {
    Renderer::beginFrame(framebufferPixels, clearColor);
    _framebufferPixels = framebufferPixels;
    _clearColor = clearColor;
    // The queue is not cleared here: commands queued before the frame starts
    // (a render target drawn from an update) belong to this frame.

    GLint fbo = 0;
    // Whatever framebuffer is bound at this moment is taken as the screen, so the caller has to
    // bind it before the frame begins. It need not be 0.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    _screenFbo = _currentFbo = GLuint(fbo);
    _viewport = _viewportRect;
    _projection = orthoProjection(Rect(0, 0, _designSize.width, _designSize.height));
    _targetStack.clear();
    _stencilStack.clear();
    _savedStencil.clear();
    // Drawing on demand clears only once render() knows the frame is drawn.
    if (!_onDemand) clearScreen();
}

// glClear obeys the scissor test and the write masks, so these are opened first. Otherwise a
// stencil mask of 0 left by clipped content would keep old clip bits alive.
void GLRenderer::clearScreen() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(GLint(_viewport.origin.x), GLint(_viewport.origin.y), GLsizei(_viewport.size.width),
               GLsizei(_viewport.size.height));
}

// Switching either way forces the next frame to be drawn, since no earlier digest can be relied
// on.
void GLRenderer::setDrawOnDemand(bool on) {
    _onDemand = on;
    _redrawRequested = true;
    _haveSignature = false;
}

namespace {

// 64-bit mixing of words (a multiply-xorshift in the manner of splitmix): fast enough to
// digest a frame's vertices every frame, and any change of a byte changes the digest.
struct Digest {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    void word(uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    // The size goes in first, so arrays of different length differ even if the extra bytes are
    // zero. A run of 20 bytes becomes the size, two full words and a last word with 4 bytes and
    // zero padding.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        word(size);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t v;
            std::memcpy(&v, p + i, 8);
            word(v);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p + i, size - i);
        word(tail);
    }
    // Works on the bits, not the value: 0.0 and -0.0 count as different, which costs one redraw at
    // worst.
    void real(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    }
};

}  // namespace

// Digests everything that decides what the queued commands will draw. Returns false, leaving
// signature untouched, when a command runs a function whose effect cannot be known from its data.
// Any new command field that changes the picture must be added here, or on-demand drawing will
// miss it.
bool GLRenderer::frameSignature(uint64_t& signature) const {
    Digest d;
    d.real(_framebufferPixels.width);
    d.real(_framebufferPixels.height);
    d.real(_viewportRect.origin.x);
    d.real(_viewportRect.origin.y);
    d.real(_viewportRect.size.width);
    d.real(_viewportRect.size.height);
    d.real(_designSize.width);
    d.real(_designSize.height);
    d.bytes(&_clearColor, sizeof _clearColor);
    for (const Queue& queue : _queues) {
        d.word(queue.entries.size());
        for (const Entry& e : queue.entries) {
            d.real(e.z);
            if (!e.command) {
                // Bit 40 marks a group entry, so that group 1 cannot be mistaken for a command
                // whose type has the value 1.
                d.word(uint64_t(e.group) | (1ull << 40));
                continue;
            }
            d.word(uint64_t(e.command->getType()));
            switch (e.command->getType()) {
                case RenderCommand::Type::Triangles: {
                    const auto* t = static_cast<const TrianglesCommand*>(e.command);
                    if (t->setUniforms) return false;
                    // The address alone is not enough, as a new texture may be created where a
                    // deleted one was; the GL name goes in as well.
                    d.word(reinterpret_cast<uintptr_t>(t->texture));
                    d.word(t->texture ? t->texture->getName() : 0);
                    d.word(reinterpret_cast<uintptr_t>(t->program));
                    d.word(uint64_t(t->blend.src) << 32 | t->blend.dst);
                    d.real(t->alphaThreshold);
                    d.word(t->quads);
                    // The vertex contents are digested, not the pointer, because a node may
                    // rewrite the same array in place.
                    if (t->vertices) d.bytes(t->vertices, t->vertexCount * sizeof(V2F_C4B_T2F));
                    if (t->indices) d.bytes(t->indices, t->indexCount * sizeof(uint16_t));
                    break;
                }
                case RenderCommand::Type::Stencil: {
                    const auto* st = static_cast<const StencilCommand*>(e.command);
                    d.word(uint64_t(st->phase));
                    d.real(st->alphaThreshold);
                    d.word(st->inverted);
                    break;
                }
                case RenderCommand::Type::RenderTarget: {
                    const auto* rt = static_cast<const RenderTargetCommand*>(e.command);
                    d.word(uint64_t(rt->phase));
                    d.word(reinterpret_cast<uintptr_t>(rt->target));
                    d.bytes(&rt->viewport, sizeof rt->viewport);
                    d.bytes(&rt->projection, sizeof rt->projection);
                    // Three flags packed into bits 0, 1 and 2: keepProjection with
                    // clearDepthStencil gives 1 + 4 = 5.
                    d.word(uint64_t(rt->keepProjection) | uint64_t(rt->clearColor) << 1 |
                           uint64_t(rt->clearDepthStencil) << 2);
                    d.bytes(&rt->color, sizeof rt->color);
                    break;
                }
                default:
                    // A custom command draws what its function draws: never the same frame twice.
                    return false;
            }
        }
    }
    signature = d.h;
    return true;
}

// Leaves one empty root queue with the root group open, the state addCommand() needs. Setting
// _colorUsed to 0 hands all pooled rectangles back for reuse, so this may only run once their
// commands have been drawn or dropped.
void GLRenderer::resetQueues() {
    _queues.assign(1, Queue{});
    _groupStack.assign(1, 0);
    _seq = 0;
    _colorUsed = 0;
}

// Nothing is drawn yet. The command's vertex and index arrays are read later, in render(), so they
// must stay valid and unchanged until then.
void GLRenderer::addCommand(RenderCommand* command) {
    if (!command) return;
    ++_commandsThisFrame;
    _queues[_groupStack.back()].entries.push_back({command->globalZOrder, _seq++, command, -1});
}

// Adds an entry without a command to the current queue and opens a new queue for what follows. The
// group is sorted as one unit by its own z, and the z values inside it are compared only with each
// other. It is linked by index, which survives _queues growing.
void GLRenderer::pushGroup(float globalZOrder) {
    const int index = int(_queues.size());
    _queues[_groupStack.back()].entries.push_back({globalZOrder, _seq++, nullptr, index});
    _queues.emplace_back();
    _groupStack.push_back(index);
}

void GLRenderer::popGroup() {
    // The root group is never popped, so a surplus popGroup() does no harm and _groupStack.back()
    // always exists.
    if (_groupStack.size() > 1) _groupStack.pop_back();
}

void GLRenderer::drawColorRect(const AffineTransform& transform, const Size& size, const Color4B& color,
                               float globalZOrder) {
    // Commands and quads are pooled in step and reused from frame to frame. The address of a
    // pooled command is queued, so growing the pool must not move the elements already handed out.
    if (_colorUsed == _colorCommands.size()) {
        _colorCommands.emplace_back();
        _colorQuads.emplace_back();
    }
    TrianglesCommand& cmd = _colorCommands[_colorUsed];
    V2F_C4B_T2F_Quad& q = _colorQuads[_colorUsed];
    ++_colorUsed;
    // Colours are premultiplied for the blend mode used below, rounding down: (200, 100, 50) at
    // alpha 128 becomes (100, 50, 25).
    const unsigned a = color.a;
    const Color4B pm(uint8_t(color.r * a / 255), uint8_t(color.g * a / 255), uint8_t(color.b * a / 255),
                     color.a);
    q.bl = {transform.apply(Vec2(0, 0)), pm, {0, 1}};
    q.br = {transform.apply(Vec2(size.width, 0)), pm, {1, 1}};
    q.tl = {transform.apply(Vec2(0, size.height)), pm, {0, 0}};
    q.tr = {transform.apply(Vec2(size.width, size.height)), pm, {1, 0}};
    cmd.initQuads(globalZOrder, nullptr,
                  GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_COLOR),
                  BlendFunc::ALPHA_PREMULTIPLIED, &q, 1);
    addCommand(&cmd);
}

// To be called whenever other code may have changed GL state. The next flush() then binds the
// buffers and enables the attributes again.
void GLRenderer::invalidateStateCache() {
    _stateValid = false;
    _boundProgram = nullptr;
    _boundTexture = 0;
    _boundThreshold = -1.0f;
}

void GLRenderer::render() {
    _frameDrawn = true;
    if (_onDemand) {
        uint64_t signature = 0;
        // Computed before anything is drawn, because processQueue() moves the entries out of the
        // queues. A skip needs all of it: comparable commands, no redraw request, an equal digest
        // and unchanged texture contents.
        const bool comparable = frameSignature(signature);
        const uint64_t textures = Texture2D::getContentGeneration();
        if (comparable && !_redrawRequested && _haveSignature && signature == _lastSignature &&
            textures == _lastTextureGeneration) {
            // The screen already shows this frame.
            _frameDrawn = false;
            ++_framesSkipped;
            _drawCallsLastFrame = 0;
            _verticesLastFrame = 0;
            resetQueues();
            return;
        }
        _redrawRequested = false;
        // A frame that cannot be compared leaves no signature, so the frame after it is drawn too.
        _haveSignature = comparable;
        _lastSignature = signature;
        _lastTextureGeneration = textures;
        // Makes up for the clear that beginFrame() left out.
        clearScreen();
    }
    auto* cache = GLProgramCache::getInstance();
    // Looked up for every drawn frame, so a program replaced in the cache under the same key is
    // picked up.
    _progTextured = cache->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR);
    _progColor = cache->getGLProgram(GLProgram::SHADER_POSITION_COLOR);
    _progAlphaTest = cache->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_ALPHA_TEST);
    invalidateStateCache();
    _drawCalls = 0;
    _verticesThisFrame = 0;
    processQueue(0);
    // drawTriangles() only collects, so the last batch is still waiting when the queue has been
    // walked.
    flush();
    _drawCallsLastFrame = _drawCalls;
    _verticesLastFrame = _verticesThisFrame;
    // Unbalanced pushes from a broken node must not leak into the next frame.
    while (!_targetStack.empty()) {
        // Each End pops one saved target, so the loop finishes with the outermost framebuffer,
        // viewport and projection restored.
        RenderTargetCommand end;
        end.phase = RenderTargetCommand::Phase::End;
        runRenderTarget(&end);
    }
    glDisable(GL_STENCIL_TEST);
    _stencilStack.clear();
    resetQueues();
    // Uploads made while drawing (glyphs added to a font atlas) show in this frame already.
    _lastTextureGeneration = Texture2D::getContentGeneration();
}

void GLRenderer::endFrame() {
    // A skipped frame issued no drawing, so there is nothing to hand over.
    if (!_frameDrawn) return;
    // Hand the frame to the driver now. A window's buffer swap would do it, but an
    // off-screen target is never swapped: a software rasteriser then bins frame after
    // frame ahead of its threads, and the memory it grows for that (over 2 GiB in one
    // headless level) stays with the context.
    glFlush();
}

// Draws one queue in z order and descends into a group at the point where its entry comes up.
void GLRenderer::processQueue(int queueIndex) {
    // Sorting may not move the vector we iterate while recursing: take it out first.
    std::vector<Entry> entries = std::move(_queues[queueIndex].entries);
    auto byZ = [](const Entry& a, const Entry& b) { return a.z < b.z; };
    // Most frames use no global z at all: the visit order is the drawing order.
    if (!std::is_sorted(entries.begin(), entries.end(), byZ)) {
        // The sort must be stable: entries with equal z keep the order they were added in. With z
        // values 0, 1, 0 the third is drawn second and the 1 comes last.
        std::stable_sort(entries.begin(), entries.end(), byZ);
    }
    for (const Entry& e : entries) {
        if (!e.command) {
            processQueue(e.group);
            continue;
        }
        switch (e.command->getType()) {
            case RenderCommand::Type::Triangles:
                drawTriangles(static_cast<TrianglesCommand*>(e.command));
                break;
            case RenderCommand::Type::Custom:
                // Batched triangles come earlier in drawing order, so they must reach GL before
                // the function draws. The same holds for the two cases below.
                flush();
                runCustom(static_cast<CustomCommand*>(e.command));
                break;
            case RenderCommand::Type::Stencil:
                flush();
                runStencil(static_cast<StencilCommand*>(e.command));
                break;
            case RenderCommand::Type::RenderTarget:
                // flush() reads _projection when it uploads, so waiting triangles have to go out
                // before the target switch replaces it.
                flush();
                runRenderTarget(static_cast<RenderTargetCommand*>(e.command));
                break;
            default:
                break;
        }
    }
}

// Appends a command to the open batch, or closes that batch and starts a new one when the state
// differs. Commands without usable geometry, or with more vertices than a batch can hold, are
// dropped.
void GLRenderer::drawTriangles(TrianglesCommand* c) {
    if (!c->vertices || c->vertexCount == 0 || c->vertexCount > kMaxBatchVertices) return;
    if (!c->quads && (!c->indices || c->indexCount < 3)) return;

    // Effective state: while a clip writes its mask, textured draws go through the alpha test.
    BatchState s{c->texture, c->program, c->blend, c->alphaThreshold};
    if (!s.program) s.program = c->texture ? _progTextured : _progColor;
    // The alpha test makes only the sufficiently opaque texels mark the mask. With a threshold of
    // 1 or more it would discard everything, so then the normal program stays and the whole shape
    // marks it. Untextured shapes also mark their full area.
    if (!_stencilStack.empty() && _stencilStack.back().writingMask && c->texture &&
        _stencilStack.back().threshold < 1.0f) {
        s.program = _progAlphaTest;
        s.threshold = _stencilStack.back().threshold;
    }

    if (_batchKey) {
        const BatchState& b = _batch;
        // A command with setUniforms never shares a batch, since flush() calls the function of the
        // batch's first command only.
        const bool same = b.texture == s.texture && b.program == s.program && b.blend == s.blend &&
                          b.threshold == s.threshold && !_batchKey->setUniforms && !c->setUniforms;
        // Also closes the batch when it would overflow: 65000 waiting plus 600 new vertices is
        // 65600, over the limit, so the new command starts at vertex 0.
        if (!same || _vertices.size() + c->vertexCount > kMaxBatchVertices) flush();
    }
    if (!_batchKey) {
        _batchKey = c;
        _batch = s;
    }

    // Taken after a possible flush, so that the indices point to where this command's vertices
    // really land.
    const std::size_t base = _vertices.size();
    _vertices.insert(_vertices.end(), c->vertices, c->vertices + c->vertexCount);
    if (c->quads) {
        const std::size_t quadCount = c->vertexCount / 4;
        // Every four vertices make two triangles sharing the edge between corners 1 and 2. With
        // base 8, the second quad starts at 12 and gives 12, 13, 14 and 14, 13, 15.
        for (std::size_t q = 0; q < quadCount; ++q) {
            const uint16_t b = uint16_t(base + q * 4);
            const uint16_t idx[6] = {
                b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
            _indices.insert(_indices.end(), idx, idx + 6);
        }
    } else {
        // One or two indices left over at the end are ignored: 7 indices give two triangles.
        for (std::size_t i = 0; i + 2 < c->indexCount; i += 3) {
            const uint16_t* t = c->indices + i;
            // A bad index would read another command's vertices (or past the batch).
            if (t[0] >= c->vertexCount || t[1] >= c->vertexCount || t[2] >= c->vertexCount) continue;
            _indices.push_back(uint16_t(base + t[0]));
            _indices.push_back(uint16_t(base + t[1]));
            _indices.push_back(uint16_t(base + t[2]));
        }
    }
}

// Writes to the program in use, so use() must have succeeded just before.
void GLRenderer::applyProjection(GLProgram* program) {
    const GLint loc = program->getMvpLocation();
    if (loc < 0) return;
    const AffineTransform& p = _projection;
    // Column by column, as GL expects: the translation sits in elements 12 and 13, giving x' = a *
    // x + c * y + tx.
    const GLfloat m[16] = {p.a, p.b, 0, 0, p.c, p.d, 0, 0, 0, 0, 1, 0, p.tx, p.ty, 0, 1};
    glUniformMatrix4fv(loc, 1, GL_FALSE, m);
}

// Draws the open batch with one call and empties it. The batch is emptied even if its program
// cannot be used, so broken geometry never spills into the next batch.
void GLRenderer::flush() {
    // A batch can hold vertices but no indices when all its triangles were skipped for bad
    // indices.
    if (!_batchKey || _indices.empty()) {
        _vertices.clear();
        _indices.clear();
        _batchKey = nullptr;
        return;
    }
    const BatchState& s = _batch;
    if (!_stateValid) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glEnableVertexAttribArray(GLProgram::ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::ATTRIB_TEX_COORD);
        glActiveTexture(GL_TEXTURE0);
        _stateValid = true;
    }
    if (s.program && s.program->use()) {
        _boundProgram = s.program;
        applyProjection(s.program);
        if (s.program->getAlphaThresholdLocation() >= 0) {
            glUniform1f(s.program->getAlphaThresholdLocation(), s.threshold);
        }
        // Called with the program bound and after the standard uniforms, so the function may
        // override them.
        if (_batchKey->setUniforms) _batchKey->setUniforms(s.program);

        Texture2D* texture = s.texture ? s.texture : Texture2D::getWhiteTexture();
        const GLuint name = texture ? texture->getName() : 0;
        if (name != _boundTexture) {
            glBindTexture(GL_TEXTURE_2D, name);
            _boundTexture = name;
        }
        if (s.blend == BlendFunc::DISABLE) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(s.blend.src, s.blend.dst);
        }

        // Each flush replaces the whole buffer store, so the driver can give it fresh memory
        // instead of waiting for earlier draws that still read the old data.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_vertices.size() * sizeof(V2F_C4B_T2F)), _vertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(_indices.size() * sizeof(uint16_t)), _indices.data(),
                     GL_STREAM_DRAW);
        // With a buffer bound, the pointer arguments are byte offsets into it. GL_TRUE scales the
        // colour bytes, so 255 reaches the shader as 1.0.
        const GLsizei stride = sizeof(V2F_C4B_T2F);
        glVertexAttribPointer(GLProgram::ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, vertices)));
        glVertexAttribPointer(GLProgram::ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, colors)));
        glVertexAttribPointer(GLProgram::ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, texCoords)));
        glDrawElements(GL_TRIANGLES, GLsizei(_indices.size()), GL_UNSIGNED_SHORT, nullptr);
        ++_drawCalls;
        _verticesThisFrame += _vertices.size();
    }
    _vertices.clear();
    _indices.clear();
    _batchKey = nullptr;
}

// The function may have bound anything, so the remembered state is dropped afterwards.
void GLRenderer::runCustom(CustomCommand* command) {
    if (command->func) command->func();
    invalidateStateCache();
}

// Sets GL up for drawing inside all open clips, or without any clipping when none is open.
void GLRenderer::applyStencilForContent() {
    if (_stencilStack.empty()) {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xff);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return;
    }
    // A pixel passes only if the bit of every open level is set: three levels give (1 << 3) - 1 =
    // 7. The write mask of 0 keeps content from changing those bits.
    const GLuint mask = (1u << _stencilStack.size()) - 1u;
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, GLint(mask), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void GLRenderer::runStencil(StencilCommand* command) {
    switch (command->phase) {
        case StencilCommand::Phase::BeginMask: {
            if (int(_stencilStack.size()) >= kMaxStencilDepth) {
                log("GLRenderer: clipping deeper than %d levels is not drawn clipped", kMaxStencilDepth);
                // Pushed even though this level does not clip, so that its BeginContent and End
                // still find an entry to match.
                _stencilStack.push_back({command->inverted, command->alphaThreshold, true});
                return;
            }
            _stencilStack.push_back({command->inverted, command->alphaThreshold, true});
            // The level's own bit: the third level gets 1 << 2 = 4. Since the write mask is
            // limited to it, the clear below leaves the outer levels' bits alone.
            const GLuint bit = 1u << (_stencilStack.size() - 1);
            glEnable(GL_STENCIL_TEST);
            glStencilMask(bit);
            // Inverted: everything starts inside and the mask cuts holes.
            glClearStencil(command->inverted ? 0xff : 0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
            // Every fragment fails the test, and failing writes the reference value into this
            // level's bit: 1 normally, 0 when inverted. No colour is drawn. Fragments discarded by
            // the alpha test write nothing.
            glStencilFunc(GL_NEVER, command->inverted ? 0 : GLint(bit), bit);
            glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            break;
        }
        case StencilCommand::Phase::BeginContent:
            if (_stencilStack.empty()) return;
            // From here on drawTriangles() uses the commands' own programs again.
            _stencilStack.back().writingMask = false;
            if (int(_stencilStack.size()) > kMaxStencilDepth) {
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                return;
            }
            applyStencilForContent();
            break;
        case StencilCommand::Phase::End:
            if (_stencilStack.empty()) return;
            _stencilStack.pop_back();
            // Going from 10 levels to 9 is still above the limit, so there is no clip state to
            // restore. Going from 9 to 8 applies the test for all eight bits again.
            if (int(_stencilStack.size()) > kMaxStencilDepth) return;
            applyStencilForContent();
            break;
    }
}

void GLRenderer::runRenderTarget(RenderTargetCommand* command) {
    if (command->phase == RenderTargetCommand::Phase::Begin) {
        _targetStack.push_back({_currentFbo, _viewport, _projection});
        // The bits of the open clips live in the outer framebuffer's stencil buffer and mean
        // nothing in the new target, so clipping starts empty here and the stack is set aside
        // until End.
        _savedStencil.push_back(std::move(_stencilStack));
        _stencilStack.clear();
        // With the stack empty this turns the stencil test off and opens the write masks, which
        // the clears below depend on.
        applyStencilForContent();
        _currentFbo = command->target ? command->target->getFBO() : _screenFbo;
        glBindFramebuffer(GL_FRAMEBUFFER, _currentFbo);
        _viewport = command->viewport;
        if (!command->keepProjection) _projection = command->projection;
        glViewport(GLint(_viewport.origin.x), GLint(_viewport.origin.y), GLsizei(_viewport.size.width),
                   GLsizei(_viewport.size.height));
        GLbitfield bits = 0;
        if (command->clearColor) {
            glClearColor(command->color.r, command->color.g, command->color.b, command->color.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (command->clearDepthStencil) {
            glClearStencil(0);
            glStencilMask(0xff);
            bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        if (bits) glClear(bits);
        return;
    }
    // An End without a matching Begin is ignored.
    if (_targetStack.empty()) return;
    const Target t = _targetStack.back();
    _targetStack.pop_back();
    _currentFbo = t.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, _currentFbo);
    _viewport = t.viewport;
    _projection = t.projection;
    glViewport(GLint(_viewport.origin.x), GLint(_viewport.origin.y), GLsizei(_viewport.size.width),
               GLsizei(_viewport.size.height));
    if (!_savedStencil.empty()) {
        _stencilStack = std::move(_savedStencil.back());
        _savedStencil.pop_back();
    }
    // The saved clips are valid again because their framebuffer is bound again with its stencil
    // bits untouched.
    applyStencilForContent();
}

GLuint GLRenderer::getCurrentFramebuffer() const {
    return _currentFbo;
}

// Reads from whichever framebuffer is bound now, with x and y counted from its lower left corner.
// Output row 0 is the top of the area: for a height of 2 it is copied from raw row 1.
bool GLRenderer::readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgbaTopDown) {
    rgbaTopDown.clear();
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgbaTopDown.resize(raw.size());
    const std::size_t row = std::size_t(width) * 4;
    for (int r = 0; r < height; ++r) {
        std::memcpy(&rgbaTopDown[std::size_t(r) * row], &raw[std::size_t(height - 1 - r) * row], row);
    }
    return true;
}

}  // namespace eng
