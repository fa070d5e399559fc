/*
 * Loads a font file through FreeType and turns codepoints into coverage bitmaps. create() runs
 * init(), which takes the file's bytes from a cache shared by path or reads them, opens a face on
 * those bytes and stores its metrics in pixels. The render methods then look up a glyph index,
 * load the glyph into the face's single slot and copy the result out before the next load
 * overwrites it. makeGlow() needs no face and works on a finished fill bitmap.
 */
#include "engine/render/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// The one FreeType library for every face, started on first use. A failed start is remembered in
// failed, so later calls return null at once and the message is logged a single time.
FT_Library library() {
    static FT_Library lib = nullptr;
    static bool failed = false;
    if (!lib && !failed) {
        if (FT_Init_FreeType(&lib) != 0) {
            failed = true;
            lib = nullptr;
            log("FontFreeType: FreeType failed to initialise");
        }
    }
    return lib;
}

// File bytes by resolved path; faces keep a shared reference while alive.
std::map<std::string, std::shared_ptr<std::vector<uint8_t>>>& fontDataCache() {
    static std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> cache;
    return cache;
}

// Null means the read failed. An empty file gives an empty vector instead, which is why init()
// tests for both.
std::shared_ptr<std::vector<uint8_t>> readFile(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return nullptr;
    return std::make_shared<std::vector<uint8_t>>(data.takeBuffer());
}

// Copies the pixels out, because FreeType owns the source and reuses or frees it afterwards.
GlyphBitmap fromFreeTypeBitmap(const FT_Bitmap& bitmap, int left, int top) {
    GlyphBitmap out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = left;
    out.top = top;
    out.coverage.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Source rows are pitch bytes apart, which can be more than width; the copy is packed
        // tight. With width 5 and pitch 8, row 2 is read from byte 16 and written at byte 10.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
    return out;
}

}  // namespace

FontFreeType* FontFreeType::create(const std::string& fontPath, int pixelSize) {
    auto* font = new (std::nothrow) FontFreeType();
    if (font && font->init(fontPath, pixelSize)) {
        font->autorelease();
        return font;
    }
    delete font;
    return nullptr;
}

// Runs before _fileData is released, an order the face needs because it still reads from that
// memory. It also cleans up when init() fails after the face was opened.
FontFreeType::~FontFreeType() {
    if (_face) FT_Done_Face(static_cast<FT_Face>(_face));
}

std::string FontFreeType::resolvePath(const std::string& fontPath) {
    if (fontPath.empty()) return {};
    return FileUtils::getInstance()->fullPathForFilename(fontPath);
}

void FontFreeType::purgeFontData() {
    auto& cache = fontDataCache();
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means only the cache itself still holds the bytes. erase() returns the next
        // iterator, so the loop steps forward by hand only when it keeps an entry.
        if (it->second.use_count() == 1)
            it = cache.erase(it);
        else
            ++it;
    }
}

bool FontFreeType::init(const std::string& fontPath, int pixelSize) {
    _fontPath = fontPath;
    // Sizes of zero or less become 1.
    _pixelSize = std::max(1, pixelSize);
    FT_Library lib = library();
    if (!lib) return false;
    std::string path = resolvePath(fontPath);
    if (path.empty()) {
        log("FontFreeType: font file '%s' not found", fontPath.c_str());
        return false;
    }
    auto& cache = fontDataCache();
    auto found = cache.find(path);
    if (found != cache.end()) {
        _fileData = found->second;
    } else {
        // An unreadable or empty file never reaches the cache, so a later create() reads it from
        // disk again.
        _fileData = readFile(path);
        if (!_fileData || _fileData->empty()) {
            log("FontFreeType: cannot read font file '%s'", path.c_str());
            return false;
        }
        cache[path] = _fileData;
    }
    // FT_New_Memory_Face does not copy the buffer. _fileData must therefore stay alive and
    // unchanged for as long as the face is open.
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, _fileData->data(), static_cast<FT_Long>(_fileData->size()), 0, &face) != 0) {
        log("FontFreeType: cannot read '%s' as a font (invalid data)", path.c_str());
        return false;
    }
    _face = face;
    // glyphIndex() passes Unicode codepoints straight through, so the face has to look them up in
    // its Unicode charmap.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize)) != 0) {
        log("FontFreeType: cannot set '%s' to size %d", path.c_str(), _pixelSize);
        return false;
    }
    // FreeType gives these in 1/64 pixel: an ascender of 1216 becomes 19.0. They are valid only
    // after the size has been set.
    const FT_Size_Metrics& metrics = face->size->metrics;
    _ascender = static_cast<float>(metrics.ascender) / 64.0f;
    _descender = static_cast<float>(metrics.descender) / 64.0f;
    _lineHeight = static_cast<float>(metrics.height) / 64.0f;
    if (_lineHeight <= 0.0f) _lineHeight = _ascender - _descender;
    return true;
}

// Index 0 is the font's missing-glyph entry, so an unknown character still loads and draws
// something; hasGlyph() relies on this value.
unsigned int FontFreeType::glyphIndex(char32_t codepoint) const {
    return FT_Get_Char_Index(static_cast<FT_Face>(_face), static_cast<FT_ULong>(codepoint));
}

bool FontFreeType::hasGlyph(char32_t codepoint) const {
    return glyphIndex(codepoint) != 0;
}

// Loads the glyph into the shared slot, replacing whatever was there, and returns 0 when loading
// fails.
float FontFreeType::getAdvance(char32_t codepoint) {
    FT_Face face = static_cast<FT_Face>(_face);
    if (FT_Load_Glyph(face, glyphIndex(codepoint), FT_LOAD_DEFAULT) != 0) return 0.0f;
    return static_cast<float>(face->glyph->advance.x) / 64.0f;
}

bool FontFreeType::renderGlyph(char32_t codepoint, GlyphBitmap& out) {
    FT_Face face = static_cast<FT_Face>(_face);
    if (FT_Load_Glyph(face, glyphIndex(codepoint), FT_LOAD_RENDER) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    out = fromFreeTypeBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
    return true;
}

bool FontFreeType::renderOutline(char32_t codepoint, int outlineSize, GlyphBitmap& out) {
    FT_Face face = static_cast<FT_Face>(_face);
    // Stroking needs the vector shape, so embedded bitmaps are refused here. A glyph that still
    // has no outline falls back to its plain fill, without a border.
    if (FT_Load_Glyph(face, glyphIndex(codepoint), FT_LOAD_NO_BITMAP) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return renderGlyph(codepoint, out);
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library(), &stroker) != 0) return false;
    // The radius is in 1/64 pixel: an outlineSize of 2 is passed as 128.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outlineSize) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    // Both conversions below are told to destroy their input and replace glyph in place. Whichever
    // step fails, exactly one glyph is left for FT_Done_Glyph.
    FT_Glyph glyph = nullptr;
    bool ok = false;
    if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
        // Outer border plus the inside: a filled, grown glyph.
        if (FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) == 0 &&
            FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            out = fromFreeTypeBitmap(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top);
            ok = true;
        }
        FT_Done_Glyph(glyph);
    }
    FT_Stroker_Done(stroker);
    return ok;
}

GlyphBitmap FontFreeType::makeGlow(const GlyphBitmap& fill, int radius) {
    radius = std::max(1, radius);
    GlyphBitmap out;
    if (fill.width == 0 || fill.height == 0) return out;
    // Padding goes on all four sides and the origin moves with it. For a 10 x 12 fill and radius
    // 3, pad is 6, the result is 22 x 24, left drops by 6 and top rises by 6.
    const int pad = radius * 2;
    out.width = fill.width + pad * 2;
    out.height = fill.height + pad * 2;
    out.left = fill.left - pad;
    out.top = fill.top + pad;
    std::vector<float> a(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (int y = 0; y < fill.height; ++y)
        for (int x = 0; x < fill.width; ++x)
            a[static_cast<size_t>(y + pad) * out.width + x + pad] =
                fill.coverage[static_cast<size_t>(y) * fill.width + x];
    // Grow by radius (max filter), then soften with two box blurs of the same radius.
    std::vector<float> tmp(a.size());
    // One pass along one axis, from a into tmp, then swapped so the next pass reads this result.
    // Pixels beyond the edge count as 0 but still enter the average, which fades the border. With
    // radius 1, a lone 255 averages to 255 / 3 = 85.
    auto pass = [&](bool horizontal, bool maximum) {
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                float acc = 0.0f;
                int count = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int sx = horizontal ? x + k : x;
                    int sy = horizontal ? y : y + k;
                    float v = 0.0f;
                    if (sx >= 0 && sx < out.width && sy >= 0 && sy < out.height)
                        v = a[static_cast<size_t>(sy) * out.width + sx];
                    acc = maximum ? std::max(acc, v) : acc + v;
                    ++count;
                }
                tmp[static_cast<size_t>(y) * out.width + x] = maximum ? acc : acc / static_cast<float>(count);
            }
        }
        a.swap(tmp);
    };
    // A row pass followed by a column pass covers a square window, at 2 * radius + 1 reads per
    // pixel and pass instead of that number squared.
    pass(true, true);
    pass(false, true);
    for (int i = 0; i < 2; ++i) {
        pass(true, false);
        pass(false, false);
    }
    // Values stay in float through all passes and are rounded once here, so rounding errors do not
    // add up.
    out.coverage.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out.coverage[i] = static_cast<uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, a[i]))));
    return out;
}

}  // namespace eng
