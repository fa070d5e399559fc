/*
 * Holds shader sources and builds the GL program from them when it is first needed.
 * createWithSource() only stores the strings; use() calls link() if there is no program yet and
 * then binds it. A failed build is remembered until invalidate(), which also clears the program
 * name and the cached uniform locations so that the next use() starts afresh.
 */
#include "engine/render/GLProgram.h"

#include <new>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"

namespace eng {

const char* const GLProgram::SHADER_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureAlphaTest";
const char* const GLProgram::SHADER_PARTICLE = "ShaderParticle";

namespace {

// Status queries are round trips on some GLs (WebGL waits for the GPU process): the
// link status says whether both compiled, and the compile logs are read only on failure.
GLuint compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Logs why a shader failed; false if it compiled.
bool logCompileFailure(GLenum type, GLuint shader) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return false;
    char info[1024] = {0};
    glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
    log("GLProgram: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
    return true;
}

}  // namespace

// The result is autoreleased, so a caller that keeps it must retain it. Errors in the sources do
// not show here but at the first use().
GLProgram* GLProgram::createWithSource(const std::string& vertexSource, const std::string& fragmentSource) {
    auto* p = new (std::nothrow) GLProgram();
    if (!p) return nullptr;
    p->_vertexSource = vertexSource;
    p->_fragmentSource = fragmentSource;
    p->autorelease();
    return p;
}

GLProgram::~GLProgram() {
    if (_program && Texture2D::isGLAvailable()) glDeleteProgram(_program);
}

// Only forgets the GL name and does not delete the program, which suits a context that is already
// gone. Clearing _failed gives the sources another try.
void GLProgram::invalidate() {
    _program = 0;
    _failed = false;
    _uniforms.clear();
    _uMvp = _uTexture = _uAlphaThreshold = -1;
}

bool GLProgram::link() {
    GLuint vs = compile(GL_VERTEX_SHADER, _vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, _fragmentSource);
    if (!vs || !fs) {
        log("GLProgram: cannot create a shader");
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute slots take effect at link time, so they must be bound before glLinkProgram. They
    // have to match the slots the renderer enables.
    glBindAttribLocation(program, ATTRIB_POSITION, "a_position");
    glBindAttribLocation(program, ATTRIB_COLOR, "a_color");
    glBindAttribLocation(program, ATTRIB_TEX_COORD, "a_texCoord");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        const bool vertexFailed = logCompileFailure(GL_VERTEX_SHADER, vs);
        const bool fragmentFailed = logCompileFailure(GL_FRAGMENT_SHADER, fs);
        if (!vertexFailed && !fragmentFailed) {
            char info[1024] = {0};
            glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
            log("GLProgram: link failed: %s", info);
        }
    }
    // The shaders are attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!ok) {
        glDeleteProgram(program);
        return false;
    }
    _program = program;
    _uMvp = glGetUniformLocation(program, "u_mvp");
    _uTexture = glGetUniformLocation(program, "u_texture");
    _uAlphaThreshold = glGetUniformLocation(program, "u_alphaThreshold");
    // glUniform1i writes to the program in use, hence the bind. The value is stored in the
    // program, so setting unit 0 once per link is enough.
    glUseProgram(program);
    if (_uTexture >= 0) glUniform1i(_uTexture, 0);
    return true;
}

bool GLProgram::use() {
    if (!Texture2D::isGLAvailable() || _failed) return false;
    if (!_program && !link()) {
        _failed = true;  // logged once, not every frame
        return false;
    }
    glUseProgram(_program);
    return true;
}

// Names that are not found are cached as -1 too, which avoids asking GL again. Before linking, -1
// is returned without being cached, so the name can still be found later.
GLint GLProgram::getUniformLocation(const std::string& name) {
    if (!_program) return -1;
    auto it = _uniforms.find(name);
    if (it != _uniforms.end()) return it->second;
    GLint location = glGetUniformLocation(_program, name.c_str());
    _uniforms.emplace(name, location);
    return location;
}

}  // namespace eng
