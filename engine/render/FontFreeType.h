#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

// An 8-bit coverage bitmap of one glyph. left/top place its top-left corner
// relative to the pen on the baseline (top is measured upwards).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> coverage;  // width * height, rows top-down
};

// One face of a TrueType/OpenType file (face 0 of a collection) at one pixel
// size, rasterised by FreeType. The file bytes are shared between all sizes
// of the same file. Main thread only.
class FontFreeType : public Ref {
public:
    // fontPath: an asset name or an absolute path. Null (and one log line)
    // when the file is missing or not a font.
    static FontFreeType* create(const std::string& fontPath, int pixelSize);
    ~FontFreeType() override;

    const std::string& getFontPath() const { return _fontPath; }
    int getPixelSize() const { return _pixelSize; }
    // Baseline-to-top and baseline-to-bottom (negative) extents, and the
    // distance between baselines, in pixels.
    float getAscender() const { return _ascender; }
    float getDescender() const { return _descender; }
    float getLineHeight() const { return _lineHeight; }

    bool hasGlyph(char32_t codepoint) const;
    // Horizontal advance in pixels (the missing-glyph box for unknown characters).
    float getAdvance(char32_t codepoint);
    // Renders the glyph's fill; false when FreeType fails. Blank glyphs
    // (space) succeed with an empty bitmap.
    bool renderGlyph(char32_t codepoint, GlyphBitmap& out);
    // The glyph's outline stroked with the given radius (pixels), filled
    // inside, so it can be drawn behind the fill as a border.
    bool renderOutline(char32_t codepoint, int outlineSize, GlyphBitmap& out);
    // A soft halo: the fill grown by radius and blurred.
    static GlyphBitmap makeGlow(const GlyphBitmap& fill, int radius);

    // Resolves a font name against the asset search paths (absolute paths
    // are kept); empty when no such file exists.
    static std::string resolvePath(const std::string& fontPath);
    // Drops the cached file bytes of fonts no face uses any more.
    static void purgeFontData();

private:
    FontFreeType() = default;
    bool init(const std::string& fontPath, int pixelSize);
    unsigned int glyphIndex(char32_t codepoint) const;

    std::string _fontPath;
    int _pixelSize = 0;
    float _ascender = 0.0f;
    float _descender = 0.0f;
    float _lineHeight = 0.0f;
    std::shared_ptr<std::vector<uint8_t>> _fileData;
    void* _face = nullptr;  // FT_Face, kept opaque so FreeType's headers stay out of ours
};

}  // namespace eng
