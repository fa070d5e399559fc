#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"

namespace eng {

// A linked GLES2 program. Every program uses the renderer's vertex layout:
// attributes a_position (vec2), a_color (vec4, normalised bytes), a_texCoord
// (vec2); uniforms u_mvp (mat4: design space -> clip space, set by the
// renderer), u_texture (sampler, unit 0) and, where declared, u_alphaThreshold.
// Created from source at any time; compiled on first use with a GL context,
// so nodes of the null backend can hold programs too.
class GLProgram : public Ref {
public:
    // Keys of the standard programs in GLProgramCache.
    static const char* const SHADER_POSITION_TEXTURE_COLOR;       // textured, tinted (sprites)
    static const char* const SHADER_POSITION_COLOR;               // untextured colour
    static const char* const SHADER_POSITION_TEXTURE_ALPHA_TEST;  // stencil writes with a threshold
    static const char* const SHADER_PARTICLE;                     // particles (textured, tinted)

    enum Attribute : GLuint { ATTRIB_POSITION = 0, ATTRIB_COLOR = 1, ATTRIB_TEX_COORD = 2 };

    static GLProgram* createWithSource(const std::string& vertexSource, const std::string& fragmentSource);

    // Compiles and links if not done yet; false (logged once) when that fails
    // or there is no GL. Binds the program.
    bool use();
    bool isLinked() const { return _program != 0; }
    GLuint getProgram() const { return _program; }
    // -1 when the program does not have it (or is not linked).
    GLint getUniformLocation(const std::string& name);

    // Standard uniforms the renderer sets (cached locations).
    GLint getMvpLocation() const { return _uMvp; }
    GLint getAlphaThresholdLocation() const { return _uAlphaThreshold; }

    // Drops the GL object (context lost / torn down); the next use() rebuilds it.
    void invalidate();
    ~GLProgram() override;

private:
    GLProgram() = default;
    bool link();

    std::string _vertexSource;
    std::string _fragmentSource;
    GLuint _program = 0;
    bool _failed = false;
    GLint _uMvp = -1;
    GLint _uTexture = -1;
    GLint _uAlphaThreshold = -1;
    std::unordered_map<std::string, GLint> _uniforms;
};

}  // namespace eng
