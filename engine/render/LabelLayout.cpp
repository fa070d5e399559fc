/*
 * Splits a string into lines and gives the characters pen positions inside an alignment box, with
 * no font or GL access. layout() measures the characters once, cuts the text into consecutive
 * ranges that cover it without gaps, sizes the box from those ranges, then walks them again to
 * place the letters. canBreakBefore() decides where a wrap may fall, using the character class
 * tests. No state is kept between calls.
 */
#include "engine/render/LabelLayout.h"

#include <algorithm>

namespace eng {

namespace {

// The search stops one short of the array end, so the literal's terminating zero does not count as
// punctuation.
bool isClosingPunctuation(char32_t c) {
    static const char32_t kClosing[] =
        U",.!?;:)]}%\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1B\uFF1A\uFF09"
        U"\u300D\u300F\u300B\u3009\u3011\u201D\u2019\u2026\uFF5E\u30FC";
    return std::find(std::begin(kClosing), std::end(kClosing) - 1, c) != std::end(kClosing) - 1;
}

bool isOpeningPunctuation(char32_t c) {
    static const char32_t kOpening[] = U"([{\uFF08\u300C\u300E\u300A\u3008\u3010\u201C\u2018";
    return std::find(std::begin(kOpening), std::end(kOpening) - 1, c) != std::end(kOpening) - 1;
}

}  // namespace

bool LabelLayout::isCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // vertical forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // extension planes
}

// Order matters: the space tests come before the CJK one because U+3000 is in both sets. A space
// stays on the line it follows, and a break after a space is allowed even next to punctuation.
bool LabelLayout::canBreakBefore(const std::u32string& text, size_t index) {
    if (index == 0 || index >= text.size()) return false;
    char32_t prev = text[index - 1];
    char32_t cur = text[index];
    if (isSpace(cur)) return false;
    if (isSpace(prev)) return true;
    if (isClosingPunctuation(cur) || isOpeningPunctuation(prev)) return false;
    return isCJK(prev) || isCJK(cur);
}

LabelLayout::Result LabelLayout::layout(const Input& in) {
    Result result;
    const std::u32string& text = in.text;
    const size_t n = text.size();
    std::vector<float> advances(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        if (text[i] != '\n' && in.advance) advances[i] = in.advance(text[i]);

    // A fixed box width takes precedence over maxLineWidth; if neither is positive, lines end at
    // '\n' alone.
    float wrapWidth = in.dimensions.width > 0.0f ? in.dimensions.width : in.maxLineWidth;

    // Lines as [begin, end) ranges; a '\n' belongs to the line it ends.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t lineStart = 0;
    float x = 0.0f;
    size_t lastBreak = 0;  // 0: no break opportunity on this line yet
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c == '\n') {
            lines.emplace_back(lineStart, i + 1);
            lineStart = i + 1;
            x = 0.0f;
            lastBreak = 0;
            continue;
        }
        if (i > lineStart && canBreakBefore(text, i)) lastBreak = i;
        // With advances of 10 and a width of 45, "a bcd" overflows at 'd' (40 + 10), breaks before
        // 'b' and re-measures "bc" as 20. A second pass is needed when the carried tail plus this
        // character is still too wide. Requiring i > lineStart leaves at least one character per
        // line, so the loop ends.
        while (wrapWidth > 0.0f && !isSpace(c) && i > lineStart && x + advances[i] > wrapWidth) {
            size_t brk = lastBreak > lineStart ? lastBreak : i;
            lines.emplace_back(lineStart, brk);
            lineStart = brk;
            x = 0.0f;
            lastBreak = 0;
            for (size_t k = lineStart; k < i; ++k) {
                if (k > lineStart && canBreakBefore(text, k)) lastBreak = k;
                x += advances[k];
            }
            if (i > lineStart && canBreakBefore(text, i)) lastBreak = i;
        }
        x += advances[i];
    }
    // Empty text gives one empty line, and "a\n" gives two, the second being the empty range after
    // the break.
    if (lineStart < n || n == 0 || text[n - 1] == '\n') lines.emplace_back(lineStart, n);

    // Widths without hanging spaces.
    result.lineWidths.reserve(lines.size());
    float widest = 0.0f;
    for (auto [begin, end] : lines) {
        size_t last = end;
        while (last > begin && (text[last - 1] == '\n' || isSpace(text[last - 1]))) --last;
        float w = 0.0f;
        for (size_t k = begin; k < last; ++k) w += advances[k];
        result.lineWidths.push_back(w);
        widest = std::max(widest, w);
    }

    const bool empty = n == 0;
    // Empty text has one line but no height, so an unconstrained label shrinks to zero.
    float textHeight = empty ? 0.0f : static_cast<float>(lines.size()) * in.lineHeight;
    float boxWidth = in.dimensions.width > 0.0f ? in.dimensions.width : widest;
    float boxHeight = in.dimensions.height > 0.0f ? in.dimensions.height : textHeight;
    result.contentSize = Size(boxWidth, boxHeight);

    // y points up. With a box of 100 and text of 40, top is 100 for TOP, 70 for CENTER and 40 for
    // BOTTOM.
    float top = boxHeight;
    if (in.vAlign == TextVAlignment::CENTER)
        top = boxHeight - (boxHeight - textHeight) * 0.5f;
    else if (in.vAlign == TextVAlignment::BOTTOM)
        top = textHeight;

    result.letters.resize(n);
    for (size_t line = 0; line < lines.size(); ++line) {
        auto [begin, end] = lines[line];
        float offset = 0.0f;
        if (in.hAlign == TextHAlignment::CENTER)
            offset = (boxWidth - result.lineWidths[line]) * 0.5f;
        else if (in.hAlign == TextHAlignment::RIGHT)
            offset = boxWidth - result.lineWidths[line];
        float baseline = top - in.ascender - static_cast<float>(line) * in.lineHeight;
        float penX = offset;
        // Trailing spaces and '\n' get pens too, which keeps letters indexed like the text.
        for (size_t k = begin; k < end; ++k) {
            Letter& letter = result.letters[k];
            letter.character = text[k];
            letter.pen = Vec2(penX, baseline);
            letter.line = static_cast<int>(line);
            letter.visible = text[k] >= 0x20 && !isSpace(text[k]);
            penX += advances[k];
        }
    }
    return result;
}

}  // namespace eng
