#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/Renderer.h"
#include "engine/render/RenderTypes.h"

namespace eng {

class GLProgram;
class Texture2D;

// Vertices (design space) drawn with one texture, program and blend. Neighbours
// in the sorted list with the same texture, program, blend and alpha threshold
// (and no uniform setter) share one draw call.
// The vertex and index memory is the caller's and must stay valid until render().
class TrianglesCommand : public RenderCommand {
public:
    TrianglesCommand() : RenderCommand(Type::Triangles) {}

    // Indexed triangles; indices refer to this command's own vertices.
    void init(float globalZ, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
              const V2F_C4B_T2F* vertices, std::size_t vertexCount, const uint16_t* indices,
              std::size_t indexCount);
    // Quads: the renderer makes the indices (two triangles per quad).
    void initQuads(float globalZ, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                   const V2F_C4B_T2F_Quad* quads, std::size_t quadCount);

    Texture2D* texture = nullptr;  // null: untextured (a white texel is bound)
    GLProgram* program = nullptr;  // null: the textured default program
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    // Fragments with alpha at or below this are discarded by the alpha-test program.
    float alphaThreshold = 0.0f;
    // Extra uniforms for a custom program; a command with a setter is never merged.
    std::function<void(GLProgram*)> setUniforms;

    const V2F_C4B_T2F* vertices = nullptr;
    std::size_t vertexCount = 0;
    const uint16_t* indices = nullptr;  // null together with quads = true
    std::size_t indexCount = 0;
    bool quads = false;
};

}  // namespace eng
