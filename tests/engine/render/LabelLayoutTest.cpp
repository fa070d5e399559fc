#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Utf8.h"
#include "engine/render/LabelLayout.h"

namespace eng {
namespace {

// Every character 10 wide, lines 20 apart, ascender 15: positions are easy to predict.
LabelLayout::Input input(const std::string& text, float wrap = 0.0f, Size box = Size::ZERO,
                         TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP) {
    LabelLayout::Input in;
    in.text = Utf8::toUtf32(text);
    in.advance = [](char32_t) { return 10.0f; };
    in.ascender = 15.0f;
    in.lineHeight = 20.0f;
    in.maxLineWidth = wrap;
    in.dimensions = box;
    in.hAlign = h;
    in.vAlign = v;
    return in;
}

// The text of each line, as laid out.
std::vector<std::string> lines(const LabelLayout::Result& r) {
    std::vector<std::u32string> out(r.lineWidths.size());
    for (const auto& letter : r.letters)
        if (letter.character != '\n') out[static_cast<size_t>(letter.line)].push_back(letter.character);
    std::vector<std::string> utf8;
    for (auto& line : out) utf8.push_back(Utf8::fromUtf32(line));
    return utf8;
}

TEST(LabelLayoutTest, LineBreaking) {
    struct Case {
        const char* text;
        float wrap;
        std::vector<std::string> expected;
    } cases[] = {
        {"hello world", 0, {"hello world"}},
        {"hello world", 60, {"hello ", "world"}},            // break after the space; it hangs
        {"a\nb\n", 0, {"a", "b", ""}},                       // explicit breaks, trailing one makes a line
        {"abcdefgh", 30, {"abc", "def", "gh"}},              // a word wider than the line breaks anywhere
        {"我是一只小狮子", 30, {"我是一", "只小狮", "子"}},  // CJK breaks between characters
        {"你好，世界", 20, {"你", "好，", "世界"}},          // no line starts with a closing comma
        {"说「你好」", 30, {"说「你", "好」"}},  // not after 「 (so 说「 stays), not before 」
        {"cat 猫咪", 40, {"cat ", "猫咪"}},
        {"two  spaces", 40, {"two  ", "spac", "es"}},
    };
    for (const Case& c : cases) {
        auto result = LabelLayout::layout(input(c.text, c.wrap));
        EXPECT_EQ(lines(result), c.expected) << c.text << " wrapped at " << c.wrap;
    }
}

TEST(LabelLayoutTest, HangingSpacesDoNotCountInWidthOrAlignment) {
    auto r = LabelLayout::layout(input("ab   ", 0, Size(100, 0), TextHAlignment::RIGHT));
    ASSERT_EQ(r.lineWidths.size(), 1u);
    EXPECT_FLOAT_EQ(r.lineWidths[0], 20.0f);
    EXPECT_FLOAT_EQ(r.letters[0].pen.x, 80.0f);
}

TEST(LabelLayoutTest, AlignmentInTheBox) {
    // Two lines "abcd" and "ef" in a 100 x 100 box.
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float firstX, secondLineX, firstBaseline;
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0, 100 - 15},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 30, 40, 100 - 30 - 15},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 60, 80, 40 - 15},
    };
    for (const Case& c : cases) {
        auto r = LabelLayout::layout(input("abcd\nef", 0, Size(100, 100), c.h, c.v));
        EXPECT_EQ(r.contentSize, Size(100, 100));
        EXPECT_FLOAT_EQ(r.letters[0].pen.x, c.firstX);
        EXPECT_FLOAT_EQ(r.letters[5].pen.x, c.secondLineX);
        EXPECT_FLOAT_EQ(r.letters[0].pen.y, c.firstBaseline);
        EXPECT_FLOAT_EQ(r.letters[5].pen.y, c.firstBaseline - 20);
    }
}

TEST(LabelLayoutTest, ContentSizeFitsTheTextWithoutABox) {
    auto r = LabelLayout::layout(input("abc\nlonger line", 0));
    EXPECT_EQ(r.contentSize, Size(110, 40));
    // The box width wraps too, and fixes the width even when the text is narrower.
    r = LabelLayout::layout(input("ab cd", 0, Size(30, 0)));
    EXPECT_EQ(r.contentSize, Size(30, 40));
    EXPECT_EQ(LabelLayout::layout(input("")).contentSize, Size(0, 0));
}

TEST(LabelLayoutTest, EveryCharacterGetsALetterAndOnlyInkIsVisible) {
    auto r = LabelLayout::layout(input("a b\nc"));
    ASSERT_EQ(r.letters.size(), 5u);
    std::vector<bool> visible;
    for (const auto& l : r.letters) visible.push_back(l.visible);
    EXPECT_EQ(visible, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_FLOAT_EQ(r.letters[2].pen.x, 20.0f);
    EXPECT_EQ(r.letters[4].line, 1);
}

}  // namespace
}  // namespace eng
