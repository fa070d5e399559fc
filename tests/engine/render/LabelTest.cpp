/*
 * Checks Label from layout to queued drawing, mostly without drawing anything. A test creates a
 * label, visits it with a renderer that keeps the triangle commands, and reads quads, colours and
 * vertex positions from them. The LabelTest fixture captures log lines and tears down the director
 * and the autorelease pool after each test, so labels do not live on into the next. The last test
 * instead renders a whole scene and compares it with a stored picture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {
namespace {

// Tests that build labels from this file assert that creation succeeds, so it has to be installed
// on the machine that runs them.
const char* const kChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kNotoFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Keeps the triangle commands a visit queues (without drawing them).
class RecordingRenderer : public Renderer {
public:
    // The base class still gets the command first, so queueing works as usual. The type check is
    // what makes the static_cast valid. The list does not own the commands it points to.
    void addCommand(RenderCommand* command) override {
        Renderer::addCommand(command);
        if (command->getType() == RenderCommand::Type::Triangles)
            commands.push_back(static_cast<TrianglesCommand*>(command));
    }
    // Counts four vertices to a quad, so two visible glyphs with 8 vertices give 2, however they
    // are spread over commands.
    std::size_t quadCount() const {
        std::size_t n = 0;
        for (auto* c : commands) n += c->vertexCount / 4;
        return n;
    }
    std::vector<TrianglesCommand*> commands;
};

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
        setLogEcho(false);
    }
    void TearDown() override {
        // The sink captured this fixture's address, so it has to go before the fixture is
        // destroyed.
        setLogSink(nullptr);
        setLogEcho(true);
        Director::destroyInstance();
        AutoreleasePool::getInstance().clear();
    }
    // Number of quads one visit of the node queues. The dirty flag is passed because the node is
    // visited outside a running scene, with the identity as its parent transform.
    std::size_t queuedQuads(Node* node) {
        RecordingRenderer renderer;
        node->visit(&renderer, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
        return renderer.quadCount();
    }
    std::vector<std::string> logLines;
};

TEST_F(LabelTest, ContentSizeComesFromTheLayout) {
    Label* one = Label::createWithTTF("狮子", kChineseFont, 40);
    ASSERT_NE(one, nullptr);
    Label* three = Label::createWithTTF("狮子\n狮子\n狮子", kChineseFont, 40);
    // Length counts characters, not bytes: these two take six bytes in UTF-8.
    EXPECT_EQ(one->getStringLength(), 2);
    EXPECT_GT(one->getContentSize().width, 60.0f);  // two ideographs of about 40 each
    EXPECT_LT(one->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(one->getContentSize().height, one->getLineHeight());
    EXPECT_FLOAT_EQ(three->getContentSize().height, 3 * one->getLineHeight());
    EXPECT_EQ(three->getStringNumLines(), 3);
    EXPECT_EQ(one->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);

    one->setString("");
    EXPECT_EQ(one->getContentSize(), Size::ZERO);
    one->setString("狮子 lion");
    // Two ideographs, a space and four letters.
    EXPECT_EQ(one->getStringLength(), 7);
}

TEST_F(LabelTest, WindowsLineEndsDrawNothingAndTakeNoRoom) {
    Label* plain = Label::createWithTTF("ab\ncd", kChineseFont, 40);
    Label* crlf = Label::createWithTTF("ab\r\ncd", kChineseFont, 40);
    ASSERT_TRUE(plain && crlf);
    EXPECT_EQ(crlf->getStringNumLines(), 2);
    EXPECT_EQ(crlf->getContentSize(), plain->getContentSize());
    // One quad for each of a, b, c and d; a carriage return drawn as a glyph would make a fifth.
    EXPECT_EQ(queuedQuads(crlf), 4u);
}

TEST_F(LabelTest, ChineseTextWrapsInsideTheDimensions) {
    // 18 characters of about 50 each need some 900 units, and six fit into 320, hence at least
    // three lines. The height of 0 leaves the box free to grow with the lines.
    Label* label = Label::createWithTTF("我是一只快乐的小狮子，我喜欢学英语。", kChineseFont, 50,
                                        Size(320, 0), TextHAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->getStringNumLines(), 3);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 320.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getStringNumLines() * label->getLineHeight());
    // Six ideographs of 50 fill 300 of the 320: the centred line starts 10 in.
    EXPECT_NEAR(label->getLetterPosition(0).x, 10.0f, 1.0f);
}

TEST_F(LabelTest, LettersBecomeSpritesThatReplaceTheirGlyph) {
    Label* label = Label::createWithTTF("a b", kChineseFont, 40);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(queuedQuads(label), 2u);  // the space draws nothing

    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    // Callers may keep the pointer and run actions on it, so asking again must not make a new
    // sprite.
    EXPECT_EQ(label->getLetter(0), a);  // the same sprite every time
    EXPECT_EQ(a->getParent(), label);
    EXPECT_GT(a->getContentSize().width, 5.0f);
    // The letter sits over its glyph: between its pen position and the next one.
    EXPECT_GT(a->getPositionX(), label->getLetterPosition(0).x);
    EXPECT_LT(a->getPositionX(), label->getLetterPosition(1).x);
    // Now drawn by the sprite, not twice.
    EXPECT_EQ(queuedQuads(label), 2u);
    a->setScale(2.0f);
    a->setColor(Color3B::YELLOW);
    // The tint belongs to one letter and must not reach the others.
    EXPECT_EQ(label->getLetter(2)->getColor(), Color3B::WHITE);

    // A space gets a sprite of zero size, so that letter indices stay equal to character indices.
    Sprite* space = label->getLetter(1);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getContentSize(), Size::ZERO);
    // The text has three characters, so 3 is the first index past the end.
    EXPECT_EQ(label->getLetter(3), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);

    // Indices that still exist keep their sprite (and its actions); the rest go.
    Sprite* b = label->getLetter(2);
    // The new text has two characters: indices 0 and 1 keep their sprites, and the one at index 2
    // leaves the label.
    label->setString("xy");
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 2u);
}

TEST_F(LabelTest, TextColourAndNodeColourMultiply) {
    Label* label = Label::createWithTTF("A", kChineseFont, 40);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setColor(Color3B(128, 128, 128));
    RecordingRenderer renderer;
    label->visit(&renderer, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    ASSERT_EQ(renderer.commands.size(), 1u);
    const Color4B& c = renderer.commands[0]->vertices[0].colors;
    // Channel by channel, 255 * 128 / 255 = 128 for red, while green and blue stay 0 from the text
    // colour. Alpha is not affected by setColor.
    EXPECT_EQ(c, Color4B(128, 0, 0, 255));
}

TEST_F(LabelTest, EffectsDrawBehindTheGlyphs) {
    Label* label = Label::createWithTTF("木", kChineseFont, 60);
    ASSERT_NE(label, nullptr);
    label->enableGlow(Color4B(0, 255, 0, 255));
    RecordingRenderer renderer;
    label->visit(&renderer, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    // One glyph gives two commands, one per layer, and their order in the queue is the drawing
    // order.
    ASSERT_EQ(renderer.commands.size(), 2u);
    // First the halo (green, larger), then the fill (white).
    EXPECT_EQ(renderer.commands[0]->vertices[0].colors, Color4B(0, 255, 0, 255));
    EXPECT_EQ(renderer.commands[1]->vertices[0].colors, Color4B::WHITE);
    // Relies on vertices 0 and 2 lying on opposite sides of the quad; a changed vertex order could
    // make this zero or negative.
    auto width = [](const TrianglesCommand* c) {
        return c->vertices[2].vertices.x - c->vertices[0].vertices.x;
    };
    EXPECT_GT(width(renderer.commands[0]), width(renderer.commands[1]));
    // A letter sprite carries its halo with it, untouched by the letter's tint.
    Sprite* letter = label->getLetter(0);
    // Guards the index into the children below.
    ASSERT_EQ(letter->getChildrenCount(), 1u);
    letter->setColor(Color3B::YELLOW);
    EXPECT_EQ(letter->getChildren()[0]->getColor(), Color3B::GREEN);

    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), Label::LabelEffect::NONE);
    // Turning the effect off must also take the halo away from letter sprites that already exist.
    EXPECT_EQ(letter->getChildrenCount(), 0u);
}

TEST_F(LabelTest, SystemFontNamesMapToFontFiles) {
    Label::registerSystemFont("Arial", kChineseFont);
    EXPECT_EQ(Label::fontFileForSystemFont("Arial"), kChineseFont);
    // A name that was not registered falls back to the bundled font.
    EXPECT_EQ(Label::fontFileForSystemFont("Helvetica"), "fonts/fangzhengchuyuan.ttf");
    EXPECT_EQ(Label::fontFileForSystemFont(kNotoFont), kNotoFont);  // a file name stays a file
    Label* label = Label::createWithSystemFont("加载失败", "Arial", 40);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontFile(), kChineseFont);

    // The default is set on the class and not on a label, so it affects later lookups of
    // unregistered names throughout the process.
    Label::setDefaultSystemFontFile(kNotoFont);
    EXPECT_EQ(Label::fontFileForSystemFont("Marker Felt"), kNotoFont);
    Label::setDefaultSystemFontFile("");
}

TEST_F(LabelTest, BadFontsGiveNullAndOneLogLine) {
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/label-test-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern)) + "/";
    FileUtils::getInstance()->writeStringToFile("this is not a font", dir + "text.ttf");
    // The first bytes of a TrueType file and nothing else.
    FileUtils::getInstance()->writeStringToFile(std::string("\0\1\0\0\0\x10", 6), dir + "truncated.ttf");
    // The truncated file holds a valid version number and a count of 16 tables, then ends. It
    // therefore looks like a font at the start and can only fail further in, unlike the plain
    // text.
    struct Case {
        std::string path;
        const char* expect;
    } cases[] = {
        {"/nonexistent/font.ttf", "not found"},
        {dir + "text.ttf", "cannot read"},
        {dir + "truncated.ttf", "cannot read"},
    };
    for (const Case& c : cases) {
        // Drops the lines of the previous case, since one line is expected for each.
        logLines.clear();
        EXPECT_EQ(Label::createWithTTF("x", c.path, 30), nullptr) << c.path;
        ASSERT_EQ(logLines.size(), 1u) << c.path;
        EXPECT_NE(logLines[0].find(c.expect), std::string::npos) << logLines[0];
    }
    FileUtils::getInstance()->removeDirectory(dir);
}

TEST_F(LabelTest, AtlasesAreSharedAndDroppedWhenUnused) {
    // The cache is shared by the whole process, so atlases left by earlier tests would spoil the
    // counts below.
    FontAtlasCache::purge();
    Label* a = Label::createWithTTF("a", kChineseFont, 33);
    // Same file and same size as the first label, so both must use one atlas.
    Label* b = Label::createWithTTF("b", kChineseFont, 33);
    ASSERT_TRUE(a && b);
    // Keeps this label alive when the pool is cleared; the other is held by the pool alone.
    a->retain();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 1u);
    AutoreleasePool::getInstance().clear();  // b goes away
    FontAtlasCache::removeUnused();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 1u);
    // Drops the last reference to the label. The atlas may then go, and the removeUnused call
    // after it is what brings the count to zero.
    a->release();
    FontAtlasCache::removeUnused();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

TEST_F(LabelTest, TheBundledFontCoversTheGamesText) {
    const std::string font = std::string(TUPPO_ASSETS_DIR) + "/fonts/fangzhengchuyuan.ttf";
    // The font is a generated asset, so a tree without it skips the test and does not fail.
    if (!FileUtils::getInstance()->isFileExist(font)) GTEST_SKIP() << "assets not generated";
    // 19 characters with two spaces, so 17 quads are expected.
    Label* label = Label::createWithTTF("加载失败！apple 苹果 0123%", font, 40);
    ASSERT_NE(label, nullptr);
    // Every character but the two spaces draws a glyph.
    EXPECT_EQ(queuedQuads(label), static_cast<std::size_t>(label->getStringLength() - 2));
    EXPECT_GT(label->getContentSize().width, 300.0f);
}

// An empty subclass gives these tests a suite name of their own on top of the shared golden-image
// fixture, apart from LabelTest's log capture.
class LabelGoldenTest : public test::GoldenTest {};

TEST_F(LabelGoldenTest, ChineseLabelsWithEffects) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 60, 110, 255)));
    Label* title = Label::createWithTTF("小狮子学英语", kChineseFont, 150);
    ASSERT_NE(title, nullptr);
    title->setPosition(960, 900);
    title->enableGlow(Color4B(0, 255, 0, 255));
    scene->addChild(title);

    // At size 90 about ten ideographs fill the 900 units, so this covers wrapping, centring and
    // mixed scripts together with the outline.
    Label* wrapped = Label::createWithTTF("我是一只快乐的小狮子，我喜欢学英语。apple 苹果", kChineseFont, 90,
                                          Size(900, 0), TextHAlignment::CENTER);
    wrapped->setPosition(700, 450);
    wrapped->setTextColor(Color4B(255, 220, 0, 255));
    wrapped->enableOutline(Color4B(120, 30, 0, 255), 6);
    scene->addChild(wrapped);

    Label* letters = Label::createWithTTF("lion", kChineseFont, 160);
    letters->setPosition(1550, 450);
    scene->addChild(letters);
    // Index 1 is the "i" and index 3 the "n". The other two letters stay in the label's own batch,
    // so the picture shows sprites and plain glyphs side by side.
    letters->getLetter(1)->setColor(Color3B(255, 80, 80));
    letters->getLetter(1)->setScale(1.5f);
    letters->getLetter(3)->setRotation(30);

    EXPECT_TRUE(test::matchesGolden("label_chinese", renderScene(scene), 8, 40));
}

}  // namespace
}  // namespace eng
