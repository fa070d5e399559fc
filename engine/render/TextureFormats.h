#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// The compressed texture formats the GL takes, asked once when a GL renderer starts:
// GL_COMPRESSED_TEXTURE_FORMATS and the extensions that name whole families
// (GL_KHR_texture_compression_astc_ldr, GL_OES_compressed_ETC2_RGBA8_texture, ES 3).
// Pictures use their compressed copies only where this says so; the PNG otherwise.
// Main thread only.
class TextureFormats {
public:
    static constexpr uint32_t kAstc4x4 = 0x93B0;    // GL_COMPRESSED_RGBA_ASTC_4x4_KHR
    static constexpr uint32_t kAstc12x12 = 0x93BD;  // the last LDR block size
    static constexpr uint32_t kEtc2Rgba8 = 0x9278;  // GL_COMPRESSED_RGBA8_ETC2_EAC

    // Reads what the current GL context offers (and logs it, once a process).
    static void queryGL();
    // No GL (the renderer went): nothing is offered.
    static void forget();

    static bool offers(uint32_t glFormat);
    // Every ASTC LDR block size.
    static bool offersAstc();
    static bool offersEtc2();

    // Off: every picture comes from its PNG even where the GL takes compressed copies
    // (to measure one path against the other). On by default.
    static void setCompressedEnabled(bool enabled);
    static bool isCompressedEnabled();
    // Whether pictures are loaded from their ASTC copies now.
    static bool takesAstc() { return isCompressedEnabled() && offersAstc(); }

    // Says the GL offers these formats (a test's stand-in for a GL that has or lacks them).
    static void setOffered(const std::vector<uint32_t>& formats);
    static const std::vector<uint32_t>& getOffered();
    // "ASTC, ETC2 (51 formats)" or "none".
    static std::string describe();
};

}  // namespace eng
