#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class FontFreeType;
struct GlyphBitmap;
class Texture2D;

// Where one glyph sits in the atlas and how it is placed against the pen.
struct FontLetterDefinition {
    struct Layer {
        bool valid = false;  // false: nothing to draw (blank glyph)
        int page = 0;
        Rect rect;          // texture pixels, origin top-left
        float offsetX = 0;  // left edge relative to the pen
        float offsetY = 0;  // top edge above the baseline
    };
    Layer fill;
    Layer effect;  // outline or glow, drawn behind the fill
    float advance = 0.0f;
};

// Glyphs of one font at one size (plus an optional outline or glow layer),
// rasterised on demand and packed into 1024 x 1024 RGBA pages, stored
// premultiplied white so that the vertex colour tints them. Main thread only.
class FontAtlas : public Ref {
public:
    enum class Effect { NONE, OUTLINE, GLOW };
    static constexpr int kPageSize = 1024;

    // Takes a reference to font. effectSize: outline width or glow radius (pixels).
    static FontAtlas* create(FontFreeType* font, Effect effect = Effect::NONE, int effectSize = 0);
    ~FontAtlas() override;

    // Rasterises the glyph on first use. Never null.
    const FontLetterDefinition& getLetterDefinition(char32_t codepoint);
    void prepareLetters(const std::u32string& text);

    FontFreeType* getFont() const { return _font; }
    Effect getEffect() const { return _effect; }
    int getEffectSize() const { return _effectSize; }
    std::size_t getPageCount() const { return _pages.size(); }
    // Uploads glyphs added since the last call first.
    Texture2D* getTexture(int page);
    // The page's pixels as kept on the CPU (RGBA, rows top-down).
    const std::vector<uint8_t>& getPagePixels(int page) const { return _pages.at(page).pixels; }

private:
    struct Page {
        std::vector<uint8_t> pixels;
        RefPtr<Texture2D> texture;
        int shelfX = 0;
        int shelfY = 0;
        int shelfHeight = 0;
        int dirtyTop = kPageSize;
        int dirtyBottom = 0;
    };

    FontAtlas() = default;
    bool init(FontFreeType* font, Effect effect, int effectSize);
    bool place(const GlyphBitmap& bitmap, FontLetterDefinition::Layer& layer);
    void addPage();
    void upload(Page& page);

    RefPtr<FontFreeType> _font;
    Effect _effect = Effect::NONE;
    int _effectSize = 0;
    std::vector<Page> _pages;
    std::unordered_map<char32_t, FontLetterDefinition> _letters;
};

// Shared atlases by (font file, size, effect). Labels retain what they use;
// removeUnused() drops atlases nobody holds any more.
class FontAtlasCache {
public:
    // Null (one log line) when the font cannot be loaded.
    static FontAtlas* getFontAtlas(const std::string& fontPath, int pixelSize,
                                   FontAtlas::Effect effect = FontAtlas::Effect::NONE, int effectSize = 0);
    static void removeUnused();
    static void purge();
    static std::size_t getAtlasCount();
};

}  // namespace eng
