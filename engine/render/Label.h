#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/LabelLayout.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class FontAtlas;
class Sprite;

// Text in a TrueType font. Layout (line breaks, alignment in the dimensions
// box) sets the content size; the anchor is the middle by default.
//
// Letters: getLetter(i) indexes the characters of the string as Unicode code
// points, whitespace and line breaks included (so i matches the i-th
// character the game put in). The first call turns that character into a
// Sprite child that then draws it (tint, scale or run actions on it alone);
// whitespace letters are empty sprites, harmless to animate. Letter sprites
// survive setString for indices that still exist.
class Label : public Node {
public:
    enum class LabelEffect { NONE, OUTLINE, GLOW };

    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // fontName is a system font name ("Arial"); see registerSystemFont.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    // System font names map to font files; unknown names use the bundled font.
    static void registerSystemFont(const std::string& name, const std::string& fontFile);
    static void setDefaultSystemFontFile(const std::string& fontFile);
    static std::string fontFileForSystemFont(const std::string& name);

    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // Characters (code points) of the string, whitespace included.
    int getStringLength() const { return static_cast<int>(_utf32.size()); }
    int getStringNumLines() const { return static_cast<int>(_layout.lineWidths.size()); }

    // Colour of the glyphs themselves; the node colour (setColor) multiplies it.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // A soft halo of the given colour behind the glyphs.
    void enableGlow(const Color4B& glowColor);
    // A border around the glyphs; outlineSize in pixels (-1: a size-dependent default).
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    void disableEffect();
    LabelEffect getLabelEffectType() const { return _effect; }
    const Color4B& getEffectColor() const { return _effectColor; }

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    // Wraps lines at this width without fixing the box (0: no wrapping).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    const std::string& getFontFile() const { return _fontFile; }
    float getFontSize() const { return _fontSize; }
    float getLineHeight() const;

    // The sprite for character index (see the class comment); null when out of range.
    Sprite* getLetter(int index);
    // Where the layout put character index: its pen position on the baseline (content space).
    Vec2 getLetterPosition(int index) const;

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;
    std::string describe() const override;

protected:
    Label();
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool updateAtlas();
    void updateLayout();
    void updateLetterSprite(int index, Sprite* sprite);
    void removeLetterSprites(int fromIndex);

    std::string _text;
    std::u32string _utf32;
    std::string _fontFile;
    float _fontSize = 12.0f;
    Size _dimensions;
    float _maxLineWidth = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Color4B _textColor = Color4B::WHITE;
    LabelEffect _effect = LabelEffect::NONE;
    Color4B _effectColor = Color4B::BLACK;
    int _effectSize = 0;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;

    RefPtr<FontAtlas> _atlas;
    LabelLayout::Result _layout;
    std::map<int, Sprite*> _letterSprites;  // retained, also children

    // Per draw: one command per atlas page and layer (effect first).
    std::vector<std::vector<V2F_C4B_T2F_Quad>> _quads;
    std::deque<TrianglesCommand> _commands;
};

}  // namespace eng
