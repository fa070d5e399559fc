/*
 * Fills one draw command from caller-owned memory, as indexed triangles or as quads. Both ways
 * overwrite the same fields and leave alphaThreshold and setUniforms as they were, so a reused
 * command keeps those two.
 */
#include "engine/render/TrianglesCommand.h"

namespace eng {

void TrianglesCommand::init(float globalZ, Texture2D* tex, GLProgram* prog, const BlendFunc& blendFunc,
                            const V2F_C4B_T2F* verts, std::size_t vertCount, const uint16_t* idx,
                            std::size_t idxCount) {
    globalZOrder = globalZ;
    texture = tex;
    program = prog;
    blend = blendFunc;
    vertices = verts;
    vertexCount = vertCount;
    indices = idx;
    indexCount = idxCount;
    quads = false;
}

void TrianglesCommand::initQuads(float globalZ, Texture2D* tex, GLProgram* prog, const BlendFunc& blendFunc,
                                 const V2F_C4B_T2F_Quad* q, std::size_t quadCount) {
    globalZOrder = globalZ;
    texture = tex;
    program = prog;
    blend = blendFunc;
    vertices = reinterpret_cast<const V2F_C4B_T2F*>(q);
    vertexCount = quadCount * 4;
    // The counts are set even without indices: 10 quads give 40 vertices and 60 indices.
    indices = nullptr;
    indexCount = quadCount * 6;
    quads = true;
}

}  // namespace eng
