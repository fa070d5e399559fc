/*
 * Rasterises glyphs on demand into texture pages and shares the resulting atlases between users.
 * getLetterDefinition() renders a character once, place() packs its bitmaps into the CPU copy of
 * the last page, and getTexture() sends the changed rows to the texture. The cache below keeps one
 * retained atlas per font, size and effect, and one retained font per path and size. Look up the
 * letters first and fetch the page texture afterwards, or new glyphs will not be in it yet.
 */
#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <map>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/FontFreeType.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {
constexpr int kPadding = 2;  // keeps linear filtering from picking up neighbours
}

FontAtlas* FontAtlas::create(FontFreeType* font, Effect effect, int effectSize) {
    auto* atlas = new (std::nothrow) FontAtlas();
    if (atlas && atlas->init(font, effect, effectSize)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

FontAtlas::~FontAtlas() {
    _pages.clear();
    _font = nullptr;
}

bool FontAtlas::init(FontFreeType* font, Effect effect, int effectSize) {
    if (!font) return false;
    _font = font;
    _effect = effect;
    // An effect is at least one pixel wide; without an effect the size is 0 whatever was passed.
    _effectSize = effect == Effect::NONE ? 0 : std::max(1, effectSize);
    return true;
}

void FontAtlas::addPage() {
    Page page;
    page.pixels.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
    page.texture = Texture2D::create();
    if (page.texture) {
        page.texture->initWithData(page.pixels.data(), Texture2D::PixelFormat::RGBA8888, kPageSize, kPageSize,
                                   true);
    }
    // Top below bottom means no dirty rows: the texture has just received the whole blank page.
    page.dirtyTop = kPageSize;
    page.dirtyBottom = 0;
    _pages.push_back(std::move(page));
}

// Packs a bitmap left to right on shelves. Returns true with an invalid layer for an empty bitmap,
// such as a blank glyph, and false just for one too large for any page.
bool FontAtlas::place(const GlyphBitmap& bitmap, FontLetterDefinition::Layer& layer) {
    layer.valid = false;
    if (bitmap.width <= 0 || bitmap.height <= 0) return true;
    if (bitmap.width + kPadding > kPageSize || bitmap.height + kPadding > kPageSize) {
        log("FontAtlas: cannot place a glyph of %dx%d on a page", bitmap.width, bitmap.height);
        return false;
    }
    if (_pages.empty()) addPage();
    Page* page = &_pages.back();
    // The shelf is full: the next one starts below the tallest glyph of this one.
    if (page->shelfX + bitmap.width + kPadding > kPageSize) {
        page->shelfY += page->shelfHeight;
        page->shelfX = 0;
        page->shelfHeight = 0;
    }
    // Too little height left, so a new page is opened. Earlier pages are not searched for gaps.
    if (page->shelfY + bitmap.height + kPadding > kPageSize) {
        addPage();
        page = &_pages.back();
    }
    int x = page->shelfX + kPadding;
    int y = page->shelfY + kPadding;
    for (int row = 0; row < bitmap.height; ++row) {
        // Rows are kPageSize pixels of 4 bytes. Coverage goes into all four channels, which is
        // white premultiplied by its own alpha.
        uint8_t* dst = page->pixels.data() + (static_cast<size_t>(y + row) * kPageSize + x) * 4;
        const uint8_t* src = bitmap.coverage.data() + static_cast<size_t>(row) * bitmap.width;
        for (int col = 0; col < bitmap.width; ++col) {
            uint8_t c = src[col];
            dst[col * 4 + 0] = c;
            dst[col * 4 + 1] = c;
            dst[col * 4 + 2] = c;
            dst[col * 4 + 3] = c;
        }
    }
    // Padding lies left of and above each glyph. From shelfX 100, a glyph 20 wide sits at x = 102
    // and moves shelfX to 122, so its neighbour starts at 124, two pixels after it ends.
    page->shelfX += bitmap.width + kPadding;
    page->shelfHeight = std::max(page->shelfHeight, bitmap.height + kPadding);
    page->dirtyTop = std::min(page->dirtyTop, y);
    page->dirtyBottom = std::max(page->dirtyBottom, y + bitmap.height);

    layer.valid = true;
    // Pages are appended and never removed during the atlas's life, so a stored page index stays
    // good.
    layer.page = static_cast<int>(_pages.size()) - 1;
    layer.rect = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(bitmap.width),
                      static_cast<float>(bitmap.height));
    layer.offsetX = static_cast<float>(bitmap.left);
    layer.offsetY = static_cast<float>(bitmap.top);
    return true;
}

const FontLetterDefinition& FontAtlas::getLetterDefinition(char32_t codepoint) {
    auto found = _letters.find(codepoint);
    if (found != _letters.end()) return found->second;
    FontLetterDefinition def;
    // Control characters (\n, \r, \t is a space) take no room and draw nothing.
    const bool control = codepoint < 0x20 && codepoint != '\t';
    def.advance = control ? 0.0f : _font->getAdvance(codepoint == '\t' ? ' ' : codepoint);
    if (!control && codepoint != '\t') {
        GlyphBitmap fill;
        // A glyph that cannot be rendered is still stored below with its advance, so it is not
        // tried again at each lookup.
        if (_font->renderGlyph(codepoint, fill)) {
            if (_effect == Effect::OUTLINE) {
                GlyphBitmap outline;
                // Outline or glow gets a layer of its own beside the fill; if the outline fails,
                // the fill is still placed.
                if (_font->renderOutline(codepoint, _effectSize, outline)) place(outline, def.effect);
            } else if (_effect == Effect::GLOW) {
                place(FontFreeType::makeGlow(fill, _effectSize), def.effect);
            }
            place(fill, def.fill);
        }
    }
    return _letters.emplace(codepoint, def).first->second;
}

void FontAtlas::prepareLetters(const std::u32string& text) {
    for (char32_t c : text) getLetterDefinition(c);
}

// Sends full-width rows from dirtyTop up to, not including, dirtyBottom: glyphs in rows 2 to 29
// leave 2 and 30, so 28 rows go up. Many glyphs added between two calls cost a single update.
void FontAtlas::upload(Page& page) {
    if (page.dirtyBottom <= page.dirtyTop) return;
    if (page.texture) {
        const uint8_t* rows = page.pixels.data() + static_cast<size_t>(page.dirtyTop) * kPageSize * 4;
        page.texture->updateWithData(rows, 0, page.dirtyTop, kPageSize, page.dirtyBottom - page.dirtyTop);
    }
    page.dirtyTop = kPageSize;
    page.dirtyBottom = 0;
}

Texture2D* FontAtlas::getTexture(int page) {
    if (page < 0 || page >= static_cast<int>(_pages.size())) return nullptr;
    upload(_pages[static_cast<size_t>(page)]);
    return _pages[static_cast<size_t>(page)].texture;
}

// --- cache ---

namespace {

std::map<std::string, FontAtlas*>& atlases() {
    static std::map<std::string, FontAtlas*> map;
    return map;
}

std::map<std::string, FontFreeType*>& fonts() {
    static std::map<std::string, FontFreeType*> map;
    return map;
}

void registerPurge() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Director::getInstance()->addPurgeHook([] {
        FontAtlasCache::purge();
        // Lets the next atlas made after a purge register the hook again.
        registered = false;
    });
}

}  // namespace

FontAtlas* FontAtlasCache::getFontAtlas(const std::string& fontPath, int pixelSize, FontAtlas::Effect effect,
                                        int effectSize) {
    pixelSize = std::max(1, pixelSize);
    // The size means nothing without an effect; zeroing it keeps such requests from creating
    // duplicate atlases.
    if (effect == FontAtlas::Effect::NONE) effectSize = 0;
    std::string fontKey = fontPath + "|" + std::to_string(pixelSize);
    std::string key =
        fontKey + "|" + std::to_string(static_cast<int>(effect)) + "|" + std::to_string(effectSize);
    auto found = atlases().find(key);
    if (found != atlases().end()) return found->second;

    FontFreeType* font = nullptr;
    auto foundFont = fonts().find(fontKey);
    if (foundFont != fonts().end()) {
        // Atlases that differ just in effect share one font object.
        font = foundFont->second;
    } else {
        font = FontFreeType::create(fontPath, pixelSize);
        if (!font) return nullptr;
        font->retain();
        fonts()[fontKey] = font;
    }
    FontAtlas* atlas = FontAtlas::create(font, effect, effectSize);
    if (!atlas) return nullptr;
    atlas->retain();
    atlases()[key] = atlas;
    registerPurge();
    // The reference belongs to the cache. A caller must retain the atlas to keep it through
    // removeUnused() or purge().
    return atlas;
}

void FontAtlasCache::removeUnused() {
    auto& map = atlases();
    for (auto it = map.begin(); it != map.end();) {
        // A count of 1 means the cache is the sole owner. Atlases are swept before fonts because
        // an atlas draws its glyphs from its font.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    auto& faces = fonts();
    for (auto it = faces.begin(); it != faces.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = faces.erase(it);
        } else {
            ++it;
        }
    }
    FontFreeType::purgeFontData();
}

// Unlike removeUnused(), drops every entry whatever its count. An atlas retained elsewhere lives
// on, but the next request for its key builds a new one.
void FontAtlasCache::purge() {
    for (auto& entry : atlases()) entry.second->release();
    atlases().clear();
    for (auto& entry : fonts()) entry.second->release();
    fonts().clear();
    FontFreeType::purgeFontData();
}

std::size_t FontAtlasCache::getAtlasCount() {
    return atlases().size();
}

}  // namespace eng
