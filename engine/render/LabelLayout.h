#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Line breaking and placement of a label's characters, independent of any
// font or GL: the caller supplies advances and vertical metrics.
//
// Lines break at '\n', after spaces, and between CJK characters (not
// before closing or after opening punctuation); a word wider than the line
// is broken between characters. Trailing spaces hang and do not count
// towards a line's width.
class LabelLayout {
public:
    struct Input {
        std::u32string text;
        std::function<float(char32_t)> advance;
        float ascender = 0.0f;
        float lineHeight = 0.0f;
        // Width that triggers wrapping (0: only '\n' breaks).
        float maxLineWidth = 0.0f;
        // The box the text is aligned in; a zero component means "fit the text".
        Size dimensions;
        TextHAlignment hAlign = TextHAlignment::LEFT;
        TextVAlignment vAlign = TextVAlignment::TOP;
    };

    struct Letter {
        char32_t character = 0;
        // Pen position on the baseline, in the label's content space (y up,
        // origin at the bottom-left of the box).
        Vec2 pen;
        int line = 0;
        // False for whitespace and line breaks: nothing to draw.
        bool visible = false;
    };

    struct Result {
        std::vector<Letter> letters;  // one per character of the text
        std::vector<float> lineWidths;
        Size contentSize;
    };

    static Result layout(const Input& input);

    static bool isCJK(char32_t c);
    static bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
    // Whether a new line may start at text[index] (index > 0).
    static bool canBreakBefore(const std::u32string& text, size_t index);
};

}  // namespace eng
