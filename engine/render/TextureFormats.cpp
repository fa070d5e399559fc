/*
 * Keeps a process-wide list of the compressed texture formats the GL offers and answers questions
 * about it. queryGL rebuilds the list from the format query, the extension string and the version,
 * and so needs a current GL context; setOffered fills it by hand instead. The on/off switch is
 * held apart from the list, so turning compression off does not change what the offers functions
 * report.
 */
#include "engine/render/TextureFormats.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::vector<uint32_t> g_offered;
bool g_enabled = true;
bool g_logged = false;

[[maybe_unused]] bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    // Only a whole word counts: looking for "GL_a" in "GL_ab GL_a" skips the first hit, which is
    // followed by 'b', and accepts the second, which ends the string.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        const bool starts = p == list || p[-1] == ' ';
        if (starts && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

void addOnce(uint32_t format) {
    if (std::find(g_offered.begin(), g_offered.end(), format) == g_offered.end()) g_offered.push_back(format);
}
}  // namespace

void TextureFormats::queryGL() {
    g_offered.clear();
#ifndef __EMSCRIPTEN__  // the page fetches and caches the PNGs only (the site leaves the copies out)
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // A count outside 1 to 4095 is treated as no answer. The vector must have room for count
    // values, as GL writes that many.
    if (count > 0 && count < 4096) {
        std::vector<GLint> formats(std::size_t(count), 0);
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        for (GLint f : formats) addOnce(uint32_t(f));
    }
    // Some drivers name a family by its extension and leave the list short.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (hasExtension(extensions, "GL_KHR_texture_compression_astc_ldr"))
        for (uint32_t f = kAstc4x4; f <= kAstc12x12; ++f) addOnce(f);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // "OpenGL ES " is 10 characters, so index 10 is the major version: '3' in "OpenGL ES 3.2"
    // passes, '2' in "OpenGL ES 2.0" does not. ETC2 is a required part of ES 3.0, so no extension
    // is needed there.
    const bool es3 = version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
    if (es3 || hasExtension(extensions, "GL_OES_compressed_ETC2_RGBA8_texture")) addOnce(kEtc2Rgba8);
    glGetError();  // a driver without the queries must not leave an error for the next caller
#endif
    if (!g_logged) {
        // Logged once per process; forget does not reset this, so a later query stays quiet.
        g_logged = true;
        log("GL: compressed textures: %s%s", describe().c_str(),
            g_enabled ? "" : "; pictures load from their PNGs (compressed textures off)");
    }
}

void TextureFormats::forget() {
    g_offered.clear();
}

bool TextureFormats::offers(uint32_t glFormat) {
    return std::find(g_offered.begin(), g_offered.end(), glFormat) != g_offered.end();
}

// All or nothing: a single format missing from the range gives false, so a true answer covers
// every block size in it.
bool TextureFormats::offersAstc() {
    for (uint32_t f = kAstc4x4; f <= kAstc12x12; ++f)
        if (!offers(f)) return false;
    return true;
}

bool TextureFormats::offersEtc2() {
    return offers(kEtc2Rgba8);
}

void TextureFormats::setCompressedEnabled(bool enabled) {
    g_enabled = enabled;
}

bool TextureFormats::isCompressedEnabled() {
    return g_enabled;
}

void TextureFormats::setOffered(const std::vector<uint32_t>& formats) {
    g_offered.clear();
    for (uint32_t f : formats) addOnce(f);
}

const std::vector<uint32_t>& TextureFormats::getOffered() {
    return g_offered;
}

// The count covers the whole list, not just the named families: three ASTC formats alone give
// "none (3 formats)", as offersAstc wants the full range.
std::string TextureFormats::describe() {
    std::string out;
    if (offersAstc()) out = "ASTC";
    if (offersEtc2()) out += out.empty() ? "ETC2" : ", ETC2";
    if (out.empty()) out = "none";
    return out + " (" + std::to_string(g_offered.size()) + " formats)";
}

}  // namespace eng
