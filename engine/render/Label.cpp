/*
 * Turns a string into positioned glyphs from a font atlas and draws them as batches of quads, one
 * batch per atlas page and layer. Changes to text, size limits or alignment go straight to
 * updateLayout; changes of effect first go through updateAtlas, because the atlas holds the
 * effect's glyphs too. A letter asked for through getLetter becomes a child sprite, and draw then
 * leaves it out of the batch. The layout, the decoded text and the letter sprites share one index,
 * so they have to be refreshed together.
 */
#include "engine/render/Label.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/FontFreeType.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

const char* const kBundledFont = "fonts/fangzhengchuyuan.ttf";
const char* const kEffectChildName = "__letterEffect";

// One table for all labels, built on the first call, so a name can be registered even during
// static initialisation.
std::map<std::string, std::string>& systemFonts() {
    static std::map<std::string, std::string> table;
    return table;
}

std::string& defaultSystemFont() {
    static std::string path = kBundledFont;
    return path;
}

bool looksLikeFontFile(const std::string& name) {
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Scales the colour by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
// Alpha itself stays as it is.
Color4B premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint8_t c) { return static_cast<uint8_t>((c * a + 127) / 255); };
    return Color4B(mul(r), mul(g), mul(b), a);
}

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label();
    if (label && label->initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    // A label that failed to initialise was not autoreleased, so it is deleted directly.
    delete label;
    return nullptr;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    return createWithTTF(text, fontFileForSystemFont(fontName), fontSize, dimensions, hAlignment, vAlignment);
}

void Label::registerSystemFont(const std::string& name, const std::string& fontFile) {
    systemFonts()[name] = fontFile;
}

void Label::setDefaultSystemFontFile(const std::string& fontFile) {
    defaultSystemFont() = fontFile.empty() ? kBundledFont : fontFile;
}

// A registered name wins even when it looks like a file name; next a name ending in a font
// extension is taken as the file itself; anything else, such as an unregistered "Arial", gets the
// default font.
std::string Label::fontFileForSystemFont(const std::string& name) {
    auto found = systemFonts().find(name);
    if (found != systemFonts().end()) return found->second;
    if (looksLikeFontFile(name)) return name;
    return defaultSystemFont();
}

Label::Label() {
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

// Gives back the reference getLetter took on each sprite and the one held on the atlas.
Label::~Label() {
    for (auto& entry : _letterSprites) entry.second->release();
    _letterSprites.clear();
    safeRelease(_atlas);
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _fontFile = fontFile;
    _fontSize = fontSize;
    _dimensions = dimensions;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    // The atlas has to exist before the layout, which takes its advances and line metrics from it;
    // without one the init fails.
    if (!updateAtlas()) return false;
    _text = text;
    _utf32 = Utf8::toUtf32(text);
    updateLayout();
    return true;
}

// Picks the atlas for the current font, whole pixel size (23.6 becomes 24, never below 1), effect
// and effect size. Colours are not part of the request, so recolouring needs no new atlas. When
// none can be had, _atlas is left alone and the callers skip the layout.
bool Label::updateAtlas() {
    int pixelSize = std::max(1, static_cast<int>(std::lround(_fontSize)));
    FontAtlas::Effect effect = FontAtlas::Effect::NONE;
    if (_effect == LabelEffect::OUTLINE) effect = FontAtlas::Effect::OUTLINE;
    if (_effect == LabelEffect::GLOW) effect = FontAtlas::Effect::GLOW;
    FontAtlas* atlas = FontAtlasCache::getFontAtlas(_fontFile, pixelSize, effect, _effectSize);
    if (!atlas) return false;
    safeAssign(_atlas, atlas);
    return true;
}

float Label::getLineHeight() const {
    return _atlas ? _atlas->getFont()->getLineHeight() : 0.0f;
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    _utf32 = Utf8::toUtf32(text);
    updateLayout();
}

// Batched glyphs read _textColor at the next draw, but letter sprites hold their own copy and must
// be told. Nothing moves, so no layout is needed.
void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    for (auto& entry : _letterSprites) {
        entry.second->setColor(Color3B(color.r, color.g, color.b));
        entry.second->setOpacity(color.a);
    }
}

void Label::enableGlow(const Color4B& glowColor) {
    _effect = LabelEffect::GLOW;
    _effectColor = glowColor;
    // The glow grows with the font: size 36 gives 3, while size 12 would give 1 and is raised to
    // 2.
    _effectSize = std::max(2, static_cast<int>(std::lround(_fontSize / 12.0f)));
    if (updateAtlas()) updateLayout();
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effect = LabelEffect::OUTLINE;
    _effectColor = outlineColor;
    // A size of 0 or less asks for one derived from the font: 50 gives 2, and 10 rounds to 0 and
    // is raised to 1.
    _effectSize =
        outlineSize > 0 ? outlineSize : std::max(1, static_cast<int>(std::lround(_fontSize / 25.0f)));
    if (updateAtlas()) updateLayout();
}

void Label::disableEffect() {
    if (_effect == LabelEffect::NONE) return;
    _effect = LabelEffect::NONE;
    _effectSize = 0;
    if (updateAtlas()) updateLayout();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(std::max(0.0f, width), std::max(0.0f, height));
    updateLayout();
}

void Label::setMaxLineWidth(float width) {
    _maxLineWidth = std::max(0.0f, width);
    updateLayout();
}

void Label::setAlignment(TextHAlignment hAlignment) {
    setAlignment(hAlignment, _vAlignment);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    updateLayout();
}

// Rebuilds everything that depends on the text, the atlas or the limits. The letters are prepared
// before the layout runs, since the layout asks for the advance of each character through the
// callback.
void Label::updateLayout() {
    if (!_atlas) return;
    FontAtlas* atlas = _atlas;
    atlas->prepareLetters(_utf32);
    LabelLayout::Input in;
    in.text = _utf32;
    in.advance = [atlas](char32_t c) { return atlas->getLetterDefinition(c).advance; };
    in.ascender = atlas->getFont()->getAscender();
    in.lineHeight = atlas->getFont()->getLineHeight();
    in.maxLineWidth = _maxLineWidth;
    in.dimensions = _dimensions;
    in.hAlign = _hAlignment;
    in.vAlign = _vAlignment;
    _layout = LabelLayout::layout(in);
    setContentSize(_layout.contentSize);

    // Sprites past the end of the new text go first, because updateLetterSprite indexes the layout
    // without a check. Going from 5 characters to 3 drops sprites 3 and 4.
    removeLetterSprites(getStringLength());
    for (auto& entry : _letterSprites) updateLetterSprite(entry.first, entry.second);
}

Vec2 Label::getLetterPosition(int index) const {
    if (index < 0 || index >= static_cast<int>(_layout.letters.size())) return Vec2::ZERO;
    return _layout.letters[static_cast<size_t>(index)].pen;
}

// The map is ordered by index, so everything from lower_bound on is past the cut. The map's own
// reference keeps a sprite alive while it leaves its parent and is given up afterwards.
void Label::removeLetterSprites(int fromIndex) {
    for (auto it = _letterSprites.lower_bound(fromIndex); it != _letterSprites.end();) {
        it->second->removeFromParentAndCleanup(true);
        it->second->release();
        it = _letterSprites.erase(it);
    }
}

// Makes a letter sprite match its current glyph; the index must be inside the layout. The old
// effect child is dropped each time, since the new glyph may have another effect rectangle or
// none.
void Label::updateLetterSprite(int index, Sprite* sprite) {
    const LabelLayout::Letter& letter = _layout.letters[static_cast<size_t>(index)];
    const FontLetterDefinition& def = _atlas->getLetterDefinition(letter.character);
    if (Node* old = sprite->getChildByName(kEffectChildName)) old->removeFromParentAndCleanup(true);

    if (letter.visible && def.fill.valid) {
        const auto& fill = def.fill;
        sprite->setTexture(_atlas->getTexture(fill.page));
        sprite->setTextureRect(fill.rect);
        // The offsets lead from the pen to the glyph's top left corner, and half the size leads on
        // to its centre. With pen (100, 50), offsets 2 and 18 and a 20 x 24 rectangle, the centre
        // is (112, 56).
        sprite->setPosition(letter.pen.x + fill.offsetX + fill.rect.size.width * 0.5f,
                            letter.pen.y + fill.offsetY - fill.rect.size.height * 0.5f);
        if (def.effect.valid) {
            const auto& effect = def.effect;
            Sprite* halo = Sprite::createWithTexture(_atlas->getTexture(effect.page), effect.rect);
            if (halo) {
                halo->setName(kEffectChildName);
                halo->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
                // In the sprite's own space the fill's top left corner is (0, height), so the halo
                // is shifted from there by the difference of the two offsets.
                halo->setPosition(effect.offsetX - fill.offsetX,
                                  fill.rect.size.height + effect.offsetY - fill.offsetY);
                halo->setColor(Color3B(_effectColor.r, _effectColor.g, _effectColor.b));
                halo->setOpacity(_effectColor.a);
                sprite->addChild(halo, -1);
            }
        }
    } else {
        // Nothing to draw: an empty sprite where the character's pen is.
        sprite->setTextureRect(Rect::ZERO);
        float middle = (_atlas->getFont()->getAscender() + _atlas->getFont()->getDescender()) * 0.5f;
        sprite->setPosition(letter.pen.x + def.advance * 0.5f, letter.pen.y + middle);
    }
}

// Creates the sprite on first request and returns the same one afterwards. The extra retain
// belongs to _letterSprites, so the pointer stays valid there even if the sprite is removed from
// the label; draw or removeLetterSprites releases it later.
Sprite* Label::getLetter(int index) {
    if (!_atlas || index < 0 || index >= getStringLength()) return nullptr;
    auto found = _letterSprites.find(index);
    if (found != _letterSprites.end()) return found->second;
    Sprite* sprite = Sprite::create();
    if (!sprite) return nullptr;
    sprite->retain();
    sprite->setCascadeOpacityEnabled(true);
    sprite->setColor(Color3B(_textColor.r, _textColor.g, _textColor.b));
    sprite->setOpacity(_textColor.a);
    _letterSprites[index] = sprite;
    updateLetterSprite(index, sprite);
    addChild(sprite);
    return sprite;
}

void Label::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    if (!_atlas || _utf32.empty()) return;
    // A letter sprite someone removed (removeAllChildren) hands its glyph back to the batch.
    for (auto it = _letterSprites.begin(); it != _letterSprites.end();) {
        if (it->second->getParent() != this) {
            it->second->release();
            it = _letterSprites.erase(it);
        } else {
            ++it;
        }
    }
    const size_t pages = _atlas->getPageCount();
    // Two lists per page: effects in the first half, fills in the second. With 3 pages, page 1
    // uses list 1 for effects and list 4 for fills. Clearing the lists keeps their memory for the
    // next frame.
    _quads.resize(pages * 2);
    for (auto& list : _quads) list.clear();

    const Color3B& tint = getDisplayedColor();
    uint8_t opacity = getDisplayedOpacity();
    auto scale = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    // The fill is tinted by the node's displayed colour and opacity; the effect keeps its own
    // colour and follows only the opacity. Both are premultiplied last, after the opacity is
    // folded into alpha.
    Color4B fillColor = premultiplied(scale(tint.r, _textColor.r), scale(tint.g, _textColor.g),
                                      scale(tint.b, _textColor.b), scale(opacity, _textColor.a));
    Color4B effectColor =
        premultiplied(_effectColor.r, _effectColor.g, _effectColor.b, scale(opacity, _effectColor.a));
    const float inv = 1.0f / static_cast<float>(FontAtlas::kPageSize);

    auto addQuad = [&](const FontLetterDefinition::Layer& layer, const Vec2& pen, const Color4B& color,
                       size_t list) {
        // Node y grows upwards while the atlas v grows downwards, so the top corners take v0 and
        // the bottom ones v1. With pen y 50, offsetY 18 and height 24, the quad spans y 44 to 68.
        float x0 = pen.x + layer.offsetX;
        float y1 = pen.y + layer.offsetY;
        float x1 = x0 + layer.rect.size.width;
        float y0 = y1 - layer.rect.size.height;
        float u0 = layer.rect.origin.x * inv;
        float v0 = layer.rect.origin.y * inv;
        float u1 = (layer.rect.origin.x + layer.rect.size.width) * inv;
        float v1 = (layer.rect.origin.y + layer.rect.size.height) * inv;
        V2F_C4B_T2F_Quad q;
        q.tl = {transform.apply(Vec2(x0, y1)), color, {u0, v0}};
        q.bl = {transform.apply(Vec2(x0, y0)), color, {u0, v1}};
        q.tr = {transform.apply(Vec2(x1, y1)), color, {u1, v0}};
        q.br = {transform.apply(Vec2(x1, y0)), color, {u1, v1}};
        _quads[list].push_back(q);
    };

    for (size_t i = 0; i < _layout.letters.size(); ++i) {
        const auto& letter = _layout.letters[i];
        // A letter with its own sprite is drawn as a child, so adding it here would draw it twice.
        if (!letter.visible || _letterSprites.count(static_cast<int>(i))) continue;
        const FontLetterDefinition& def = _atlas->getLetterDefinition(letter.character);
        if (def.effect.valid)
            addQuad(def.effect, letter.pen, effectColor, static_cast<size_t>(def.effect.page));
        if (def.fill.valid)
            addQuad(def.fill, letter.pen, fillColor, pages + static_cast<size_t>(def.fill.page));
    }

    // Resized before the loop, because the renderer is handed pointers to the elements and growing
    // the vector later would move them.
    if (_commands.size() < _quads.size()) _commands.resize(_quads.size());
    for (size_t k = 0; k < _quads.size(); ++k) {
        if (_quads[k].empty()) continue;
        // Both halves map back to their page: with 3 pages, list 4 gives 4 % 3 = 1. Submitting in
        // list order puts all effects ahead of all fills, so a letter's halo does not cover its
        // neighbour.
        Texture2D* texture = _atlas->getTexture(static_cast<int>(k % pages));
        _commands[k].initQuads(_globalZOrder, texture, nullptr, _blend, _quads[k].data(), _quads[k].size());
        renderer->addCommand(&_commands[k]);
    }
}

std::string Label::describe() const {
    return "Label \"" + _text + "\"";
}

}  // namespace eng
