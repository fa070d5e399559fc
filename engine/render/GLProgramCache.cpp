/*
 * Keeps one shared set of shader programs, found by key. The constructor registers the built-in
 * ones, which share one vertex shader and differ in their fragment shader or just in their key.
 * Each stored program holds one reference, released on replacement or in the destructor. No GL
 * call is needed to fill the cache, since programs link on first use.
 */
#include "engine/render/GLProgramCache.h"

#include "engine/render/GLProgram.h"

namespace eng {

namespace {

GLProgramCache* g_instance = nullptr;

const char* kVertex = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kTextured = R"(
precision mediump float;
uniform sampler2D u_texture;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

const char* kColor = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_color;
}
)";

// The tested alpha includes the vertex colour: texture alpha 0.5 times vertex alpha 0.4 gives 0.2,
// which a threshold of 0.25 discards. A value equal to the threshold is discarded as well.
const char* kAlphaTest = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    vec4 c = v_color * texture2D(u_texture, v_texCoord);
    if (c.a <= u_alphaThreshold) discard;
    gl_FragColor = c;
}
)";

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (!g_instance) g_instance = new GLProgramCache();
    return g_instance;
}

// The next getInstance() builds a new cache with the built-in programs only; custom ones have to
// be added again.
void GLProgramCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

GLProgramCache::GLProgramCache() {
    addGLProgram(GLProgram::createWithSource(kVertex, kTextured), GLProgram::SHADER_POSITION_TEXTURE_COLOR);
    addGLProgram(GLProgram::createWithSource(kVertex, kColor), GLProgram::SHADER_POSITION_COLOR);
    addGLProgram(GLProgram::createWithSource(kVertex, kAlphaTest),
                 GLProgram::SHADER_POSITION_TEXTURE_ALPHA_TEST);
    // Particles are tinted textured quads; their own key lets them get a different program later.
    addGLProgram(GLProgram::createWithSource(kVertex, kTextured), GLProgram::SHADER_PARTICLE);
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) entry.second->release();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (!program) return;
    // Retained before the old entry is released, so adding the same program under its own key
    // again cannot destroy it in between.
    program->retain();
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        _programs.emplace(key, program);
    }
}

void GLProgramCache::invalidateAll() {
    for (auto& entry : _programs) entry.second->invalidate();
}

}  // namespace eng
