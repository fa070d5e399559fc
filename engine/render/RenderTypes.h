#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

// The one vertex layout of the renderer: position in design space (already
// transformed on the CPU so that any two quads can share a batch), colour
// (premultiplied by alpha when the texture is) and texture coordinates.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Corners of a quad; drawn as triangles (tl, bl, tr) and (tr, bl, br).
struct V2F_C4B_T2F_Quad {
    V2F_C4B_T2F tl;
    V2F_C4B_T2F bl;
    V2F_C4B_T2F tr;
    V2F_C4B_T2F br;
};

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;

    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    // Textures are premultiplied at load, so this is the normal blend.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
    static const BlendFunc DISABLE;
};

}  // namespace eng
