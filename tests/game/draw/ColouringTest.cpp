// The colouring page: coverage, brush offset, palette, arrows, the finished
// picture and the automatic advance, driven through touches on the real page.

#include <fstream>
#include <iterator>
#include <set>

#include "DrawFixture.h"
#include "engine/audio/AudioEngine.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/MenuItemSprite.h"
#include "support/LevelFileOverride.h"

namespace drawtest {
namespace {

using ::testing::ElementsAre;

// Plays the colouring page with strokes, taps and stepped time and reads back its coverage points,
// ink, buttons, sounds and picture. Painting takes away the coverage points it comes near; once
// less than a third is left, the picture is done, the living picture replaces the clipped drawing
// and a timed advance is pending. finishPicture() brings a test to that state, and open() has to
// come first because it sets page. Touches are rationed by one second windows, so tests step past
// a window before a tap that should count. Some tests set page fields directly and then call the
// method that applies them.
class ColouringTest : public DrawTest {};

TEST_F(ColouringTest, AFourHundredByThreeHundredPictureFinishesAtFifteenPointsLeft) {
    ASSERT_NE(open(0), nullptr);
    eng::Sprite* shape = eng::Sprite::create();
    // A plain rectangle around (960, 640) has its lower left corner at (760, 490). Points 50 apart
    // give 8 columns and 6 rows, hence the 48, with the first one on that corner.
    shape->setTextureRect(eng::Rect(0, 0, 400, 300));
    shape->setPosition(eng::Vec2(960, 640));
    page->stencil = shape;
    page->getrectPoints();
    ASSERT_EQ(page->coverageTotal, 48);
    EXPECT_EQ(page->coveragePoints.front(), eng::Vec2(760, 490));

    // Halfway between two neighbours (25 from each): one point per call, never two.
    page->moverectPoint(eng::Vec2(760, 515));
    EXPECT_EQ(page->coveragePoints.size(), 47u);
    page->moverectPoint(eng::Vec2(100, 100));  // near none
    EXPECT_EQ(page->coveragePoints.size(), 47u);

    while (page->coveragePoints.size() > 16) page->moverectPoint(page->coveragePoints.back());
    // Each call aims exactly at a remaining point, so the loop stops at 16 sharp. In whole numbers
    // 3 * 16 / 48 is 1 and 3 * 15 / 48 is 0, so the next point decides.
    EXPECT_FALSE(page->pictureDone) << "16 of 48 is a third, not less";
    EXPECT_TRUE(effects("d_success").empty());
    page->moverectPoint(page->coveragePoints.back());
    EXPECT_TRUE(page->pictureDone);
    EXPECT_TRUE(page->coverageReached);
    EXPECT_EQ(effects("d_success").size(), 1u);
    // Goes from 15 to 14 points, still below a third, where a test of the count alone would fire
    // again.
    page->moverectPoint(page->coveragePoints.back());
    EXPECT_EQ(effects("d_success").size(), 1u) << "the coverage test fires once per picture";
}

// The brush paints 240 left of and 180 above the finger in mode 0, the ink
// right under it in mode 1.
TEST_F(ColouringTest, AModeNumberThatNamesNoModeOpensTheColouringPage) {
    driver.clearLog();
    ASSERT_NE(open(5), nullptr);
    EXPECT_EQ(Draw::scene_type, DrawMode::Colouring);
    EXPECT_EQ(page->photoInk, nullptr) << "no photo page";
    EXPECT_FALSE(page->coveragePoints.empty()) << "a picture to colour";
    // The lines are counted, not just looked for, so that a message repeated by the page would
    // show up.
    int lines = 0;
    for (const std::string& line : driver.logLines())
        if (line.find("drawing mode 5") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST_F(ColouringTest, PaintLiesAtThePenTipInColouringAndUnderTheFingerOnAPhoto) {
    struct Case {
        int mode;
        float radius;
        eng::Vec2 offset;
    } cases[] = {{0, 35, Draw::kPaintOffset}, {1, 9, eng::Vec2::ZERO}};
    for (const Case& c : cases) {
        ASSERT_NE(open(c.mode), nullptr);
        driver.step(70);
        driver.drag(eng::Vec2(1200, 500), eng::Vec2(1400, 500), 10);
        eng::DrawNode* ink = c.mode == 0 ? page->brushNode : page->photoInk;
        ASSERT_NE(ink, nullptr);
        const eng::Rect bounds = inkBounds(ink);
        // In mode 0 the ink runs from 1200 - 240 - 35 = 925 to 1400 - 240 + 35 = 1195 at height
        // 680. In mode 1 it runs from 1191 to 1409 at height 500. The round ends add one radius on
        // each side.
        EXPECT_NEAR(bounds.getMinX(), 1200 + c.offset.x - c.radius, 2) << c.mode;
        EXPECT_NEAR(bounds.getMaxX(), 1400 + c.offset.x + c.radius, 2) << c.mode;
        EXPECT_NEAR(bounds.getMidY(), 500 + c.offset.y, 2) << c.mode;
        EXPECT_NEAR(bounds.size.height, 2 * c.radius, 3) << c.mode;
        // The other node got nothing.
        if (c.mode == 0) {
            EXPECT_EQ(page->photoInk, nullptr);
        } else {
            // A photo page has a brush node too, so it is checked for being empty and not for
            // being null.
            EXPECT_EQ(page->brushNode->getVertexCount(), 0u);
        }
    }
}

TEST_F(ColouringTest, PaintingShowsThePenSparklesAndRationsTheBrushSound) {
    ASSERT_NE(open(0), nullptr);
    // fingerFor() turns the place to paint into the place to touch, undoing the paint offset.
    const eng::Vec2 start = fingerFor(eng::Vec2(900, 600));
    driver.touchDown(start);
    driver.step();
    ASSERT_NE(page->pen, nullptr);
    EXPECT_EQ(page->pen->getTag(), Draw::kPenTag);
    EXPECT_EQ(page->penTip->getTag(), Draw::kPenTipTag);
    std::size_t sparkles = 0;
    for (int i = 1; i <= 30; ++i) {  // half a second of moves
        driver.touchMove(start + eng::Vec2(4.0f * i, 0));
        driver.step();
    }
    // Sparkles are told from other particles by their z-order alone, so this number has to match
    // the one the page gives them.
    for (eng::Node* child : page->getChildren())
        if (dynamic_cast<eng::ParticleSystem*>(child) && child->getLocalZOrder() == 123466) ++sparkles;
    EXPECT_GE(sparkles, 20u) << "one sparkle per move (short-lived ones may be gone)";
    // The pen node follows the finger itself: 30 moves of 4 make 120.
    EXPECT_EQ(page->pen->getPosition(), start + eng::Vec2(120, 0));
    // 30 frames at most every 0.2 s (12 frames): frames 0, 12 and 24.
    EXPECT_EQ(effects("d_huahua_bshua").size(), 3u);
    driver.touchUp(start + eng::Vec2(120, 0));
    driver.step();
    EXPECT_EQ(page->pen, nullptr);
    EXPECT_EQ(page->getChildByTag(Draw::kPenTag), nullptr);
    EXPECT_EQ(page->drawTouchId, -1);
}

TEST_F(ColouringTest, SwatchesChangeTheColourOnlyOutsideTheOneSecondWindow) {
    ASSERT_NE(open(0), nullptr);
    // The swatches are 265 apart, so index 2 is tapped at 65 + 530 + 110 = 705.
    auto swatch = [](int i) { return eng::Vec2(65 + 265 * i + 110, 90); };
    driver.tap(swatch(2));
    EXPECT_EQ(page->colourIndex, 2);
    // The brush sound's name has the same beginning, so this also shows that tapping a swatch
    // makes no brush noise.
    EXPECT_THAT(effects("d_huahua_"), ElementsAre("draw/audio/d_huahua_huang.mp3"));
    EXPECT_EQ(page->getChildByTag(Draw::kMarkerTag)->getPosition(), page->palette[2]->getPosition());

    driver.stepSeconds(0.5);
    driver.tap(swatch(5));
    EXPECT_EQ(page->colourIndex, 2) << "within 1 s of the last touch start";

    driver.stepSeconds(1.0);
    driver.tap(eng::Vec2(1000, 700));  // any touch start opens the window
    // This follows the tap on the canvas without a pause, so it falls into the window that tap has
    // just opened.
    driver.tap(swatch(5));
    EXPECT_EQ(page->colourIndex, 2);

    driver.stepSeconds(1.0);
    driver.tap(swatch(5));
    EXPECT_EQ(page->colourIndex, 5);
    auto* word = dynamic_cast<eng::MenuItemSprite*>(item(Draw::kColourWordTag));
    ASSERT_NE(word, nullptr);
    auto* picture = dynamic_cast<eng::Sprite*>(word->getNormalImage());
    ASSERT_NE(picture, nullptr);
    // The picture on the colour-word button must change with the colour, and its texture path
    // tells which one is shown.
    EXPECT_NE(picture->getTexture()->getPath().find("d_blue.png"), std::string::npos);

    // The colour-word button speaks the colour, with its own 1 s window.
    driver.stepSeconds(1.0);
    audio->clear();
    const eng::Vec2 wordAt = word->getPosition();
    driver.tap(wordAt);
    // The second tap comes inside the button's window, so the two taps must give one sound.
    driver.tap(wordAt);
    EXPECT_THAT(effects("draw/audio/d_"), ElementsAre("draw/audio/d_blue.mp3"));
}

TEST_F(ColouringTest, ATouchThatStartsOnASwatchNeverDraws) {
    ASSERT_NE(open(0), nullptr);
    // Starts on the first swatch and ends over the canvas. What counts is where the touch began,
    // so moving onto the picture later must not start a stroke.
    driver.drag(eng::Vec2(200, 100), eng::Vec2(1300, 600), 20);
    EXPECT_EQ(page->brushNode->getVertexCount(), 0u);
    EXPECT_EQ(page->coveragePoints.size(), static_cast<std::size_t>(page->coverageTotal));
    EXPECT_EQ(page->drawTouchId, -1);
    EXPECT_EQ(page->getChildByTag(Draw::kPenTag), nullptr);
}

TEST_F(ColouringTest, ArrowsOnlyLeadForwardOverFinishedPictures) {
    ASSERT_NE(open(0), nullptr);
    // The left arrow depends on the index alone: picture 2 shows it with only 3 finished. The
    // right arrow needs the current picture in the finished list, in whatever order, and stays
    // hidden on index 49 because nothing follows it.
    struct Case {
        int index;
        std::vector<int> finished;
        bool left, right;
    } cases[] = {
        {0, {}, false, false}, {0, {0}, false, true},   {2, {3, 2}, true, true},
        {2, {3}, true, false}, {49, {49}, true, false}, {48, {48}, true, true},
    };
    for (const Case& c : cases) {
        page->pictureIndex = c.index;
        page->completedPictures = c.finished;
        // Setting the fields does not touch the buttons; this call applies them.
        page->menuShowOrHide();
        EXPECT_EQ(item(Draw::kLeftTag)->isVisible(), c.left) << c.index;
        EXPECT_EQ(item(Draw::kRightTag)->isVisible(), c.right) << c.index;
    }
}

// Picture 0 painted to the end with real strokes: the living picture, the
// next one after 10 s, and back with the left arrow.
TEST_F(ColouringTest, AFinishedPictureComesAliveAndTheNextOneOpensAfterTenSeconds) {
    ASSERT_NE(open(0), nullptr);
    const int total = page->coverageTotal;
    EXPECT_GT(total, 20) << "points over the crocodile as drawn (scale 1.4)";
    // The paint layer's colour belongs to the picture: it is compared again after the advance,
    // when picture 1 brings another one.
    EXPECT_EQ(page->paintLayer->getColor(), eng::Color3B(202, 224, 135));
    finishPicture();
    EXPECT_EQ(3 * static_cast<int>(page->coveragePoints.size()) / total, 0) << "finished below a third";
    // The largest count that is still below a third, for example 15 of 48. It shows that the
    // picture finished at the first point that allowed it and that no more points were taken
    // afterwards.
    EXPECT_EQ(static_cast<int>(page->coveragePoints.size()), (total - 1) / 3);
    EXPECT_FALSE(page->clipper->isVisible());
    EXPECT_EQ(page->getChildByTag(Draw::kPenTag), nullptr);
    auto* picture = dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(picture->getScale(), 1.4f);
    EXPECT_TRUE(item(Draw::kRightTag)->isVisible());
    EXPECT_EQ(page->completedPictures, std::vector<int>{0});

    // Crocodile has 3 frames: _0001_2 and _0001_3, the plain frame skipped.
    driver.stepSeconds(0.3);
    // The looks at about 0.3, 0.45 and 0.55 s find the last frame, the same frame held by the
    // pause, and then the loop starting again at _2.
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    EXPECT_TRUE(picture->isFrameDisplayed(frames->getSpriteFrameByName("crocdile_0001_3.png")));
    driver.stepSeconds(0.15);
    EXPECT_TRUE(picture->isFrameDisplayed(frames->getSpriteFrameByName("crocdile_0001_3.png")))
        << "the 0.1 s pause after the last frame";
    driver.stepSeconds(0.1);
    EXPECT_TRUE(picture->isFrameDisplayed(frames->getSpriteFrameByName("crocdile_0001_2.png")));

    // It hangs on four springs: pulled aside it swings back.
    eng::PhysicsBody* body = eng::PhysicsBody::getBody(picture);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getJoints().size(), 4u);
    EXPECT_EQ(body->getTag(), Draw::kPictureTag);
    EXPECT_FALSE(body->isRotationEnabled());
    // Moves the picture 100 to the right, so the springs have something to pull back.
    picture->setPosition(eng::Vec2(1060, 640));
    driver.stepSeconds(3.0);
    EXPECT_LT(picture->getPosition().distance(eng::Vec2(960, 640)), 30.0f);

    // The steps since the finish now add up to 9.0 s, so picture 0 must still be there. The next
    // second reaches the ten.
    driver.stepSeconds(5.45);
    EXPECT_EQ(page->pictureIndex, 0);
    driver.stepSeconds(1.0);
    EXPECT_EQ(page->pictureIndex, 1);
    EXPECT_EQ(page->getChildByTag(Draw::kPictureTag), nullptr);
    EXPECT_TRUE(page->clipper->isVisible());
    EXPECT_FALSE(page->pictureDone);
    // The new picture has to start without the old paint, or the strokes of picture 0 would show
    // through its shape.
    EXPECT_EQ(page->brushNode->getVertexCount(), 0u);
    EXPECT_EQ(page->paintLayer->getColor(), eng::Color3B(255, 140, 140));
    EXPECT_TRUE(item(Draw::kLeftTag)->isVisible());
    EXPECT_FALSE(item(Draw::kRightTag)->isVisible());

    // The handler is called directly, so no touch window comes into play.
    page->leftMenu(item(Draw::kLeftTag));
    EXPECT_EQ(page->pictureIndex, 0);
    EXPECT_TRUE(item(Draw::kRightTag)->isVisible()) << "picture 0 was finished";
    EXPECT_FALSE(page->pictureDone) << "a finished picture is painted again";
}

// Seconds of an MPEG audio file, counted frame by frame (the encoder's
// leading info frame included, which only makes it longer).
double mp3Seconds(const std::string& path) {
    // A file that cannot be opened gives empty data and 0 seconds, which the caller's lower bound
    // turns into a failure.
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Kilobits per second by the four-bit index in the frame header. The zeros stand for the two
    // indexes that give no frame length, and the loop gives up on them.
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    std::size_t at = 0;
    if (data.compare(0, 3, "ID3") == 0 && data.size() > 10) {
        // An ID3 tag stores its size in four bytes of seven bits each, without its own 10 byte
        // header. Bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame starts at 267.
        at = 10 + ((std::size_t(data[6] & 0x7f) << 21) | (std::size_t(data[7] & 0x7f) << 14) |
                   (std::size_t(data[8] & 0x7f) << 7) | std::size_t(data[9] & 0x7f));
    }
    double seconds = 0;
    while (at + 4 <= data.size()) {
        const auto* h = reinterpret_cast<const unsigned char*>(data.data() + at);
        // The lowest bit only tells whether a checksum is present, so it is masked off. Other data
        // between or after the frames also ends in -1.
        if (h[0] != 0xff || (h[1] & 0xfe) != 0xfa) return -1;  // MPEG-1 layer III frames only
        const int bitrate = kBitrates[h[2] >> 4], rate = kRates[(h[2] >> 2) & 3];
        if (!bitrate || !rate) return -1;
        // Frame length in bytes plus the padding bit: 128 kbit/s at 44100 Hz gives 417, or 418
        // when padded. A wrong length would miss the next header and return -1.
        at += 144 * bitrate * 1000 / rate + ((h[2] >> 1) & 1);
        // Each such frame holds 1152 samples, about 26 ms at 44100 Hz, so the limits below allow
        // from 2 to 13 frames at that rate.
        seconds += 1152.0 / rate;
    }
    return seconds;
}

// The brush sound is a short noise, and one stroke sound never plays over another.
TEST_F(ColouringTest, TheBrushSoundIsShortAndNeverStacks) {
    const std::string brush = "draw/audio/d_huahua_bshua.mp3";
    const double seconds = mp3Seconds(eng::FileUtils::getInstance()->fullPathForFilename(brush));
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.35) << "a brush, not a sentence";

    ASSERT_NE(open(0), nullptr);
    driver.stepSeconds(1.0);
    audio->clear();
    // Three seconds of painting in long strokes, and a few short dabs.
    // (Over one row, so that the picture is not finished on the way.)
    for (int stroke = 0; stroke < 3; ++stroke)
        driver.drag(fingerFor(eng::Vec2(700, 640)), fingerFor(eng::Vec2(1200, 650)), 60);
    for (int dab = 0; dab < 6; ++dab)
        driver.drag(fingerFor(eng::Vec2(900 + 20 * dab, 700)), fingerFor(eng::Vec2(910 + 20 * dab, 700)), 2);
    // Replays the audio log and keeps the ids that are sounding. Only a stop call takes an id out,
    // so a sound that would have run out by itself still counts, and the page must stop one before
    // it starts the next.
    std::set<unsigned> playing;
    std::size_t plays = 0, most = 0;
    for (const eng::AudioCall& call : audio->calls()) {
        if (call.method == "playEffect" && call.path == brush) {
            ++plays;
            playing.insert(call.id);
            most = std::max(most, playing.size());
        } else if (call.method == "stopEffect") {
            playing.erase(call.id);
        }
    }
    // A finished picture takes no more strokes, which would make the counts below meaningless.
    ASSERT_FALSE(page->pictureDone);
    // Three strokes of 60 frames last 3 s; at one sound every 0.2 s that is about 15, so 10 leaves
    // some room.
    EXPECT_GE(plays, 10u) << "the brush is heard while painting";
    EXPECT_EQ(most, 1u) << "brush sounds on top of each other";
    EXPECT_TRUE(playing.empty()) << "the brush goes on after the finger lifted";
}

TEST_F(ColouringTest, AnAbsurdFrameCountInTheLevelFileIsClippedWithALogLine) {
    // Two billion frames once meant two billion frame names before the picture could animate.
    const std::string dir = dataDir + "overrides/";
    ASSERT_TRUE(eng::testing::writeLevelWithWordFrames(dir, 1, "crocdile", 2000000000));
    // The folder with the changed level comes first and wins the search; the real assets stay
    // behind it for every other file. This has to be set before the page opens.
    eng::FileUtils::getInstance()->setSearchPaths({dir, std::string(TUPPO_ASSETS_DIR) + "/"});
    ASSERT_NE(open(0), nullptr);
    finishPicture();
    driver.stepSeconds(0.3);
    EXPECT_TRUE(driver.logContains("invalid frame count 2000000000 for crocdile"));
    auto* picture = dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPictureTag));
    ASSERT_NE(picture, nullptr);
    // The same frame as with the right count at this moment, so the clipped animation runs over
    // the frames that exist.
    EXPECT_TRUE(picture->isFrameDisplayed(
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("crocdile_0001_3.png")));
}

TEST_F(ColouringTest, ReplayAndTheArrowsCancelThePendingAdvance) {
    ASSERT_NE(open(0), nullptr);
    finishPicture();
    driver.stepSeconds(5);
    // The tap is moved 90 right and 90 down from the item's position so that it lands on the
    // button.
    driver.tap(item(Draw::kReplayTag)->getPosition() + eng::Vec2(90, -90));
    EXPECT_EQ(page->getChildByTag(Draw::kPictureTag), nullptr);
    EXPECT_FALSE(page->pictureDone);
    // Together 11 s since the finish, so an advance that was still pending would have come by now.
    driver.stepSeconds(6);
    EXPECT_EQ(page->pictureIndex, 0);
    EXPECT_EQ(page->coveragePoints.size(), static_cast<std::size_t>(page->coverageTotal));
}

TEST_F(ColouringTest, AfterTheFiftiethPictureTheOverlayComesInsteadOfTheNext) {
    ASSERT_NE(open(0), nullptr);
    page->pictureIndex = 49;
    // The index alone changes nothing on the page; this loads the fiftieth picture and its
    // coverage points.
    page->initShape();
    finishPicture();
    EXPECT_FALSE(item(Draw::kRightTag)->isVisible());
    auto overlay = [this]() -> mengbanLayer* {
        for (eng::Node* child : page->getChildren())
            if (auto* layer = dynamic_cast<mengbanLayer*>(child)) return layer;
        return nullptr;
    };
    // The two looks at 4.9 and 5.1 s pin the overlay to about five seconds, half the wait of the
    // normal advance.
    driver.stepSeconds(4.9);
    EXPECT_EQ(overlay(), nullptr);
    driver.stepSeconds(0.2);
    ASSERT_NE(overlay(), nullptr);
    for (eng::Node* child : page->getChildren()) {
        if (child == overlay()) continue;
        // The overlay has to lie above everything else on the page, even the sparkles with their
        // very high z-order.
        EXPECT_LT(child->getLocalZOrder(), overlay()->getLocalZOrder()) << child->getTag();
    }
    EXPECT_EQ(overlay()->getTag(), 1000);
    EXPECT_EQ(overlay()->getOpacity(), 175);
    // Now about 15 s after the finish, well past the ten at which another picture would have
    // followed.
    driver.stepSeconds(10);
    EXPECT_EQ(page->pictureIndex, 49) << "no automatic advance after the last picture";
}

TEST_F(ColouringTest, WordTapsAlternateChineseAndEnglishWithADebounce) {
    ASSERT_NE(open(0), nullptr);
    finishPicture();
    audio->clear();
    const eng::Vec2 on = eng::Vec2(960, 640);
    driver.tap(on);
    driver.tap(on);  // within 1 s: no sound
    driver.stepSeconds(1.0);
    driver.tap(on);
    driver.stepSeconds(1.0);
    driver.tap(eng::Vec2(300, 900));  // anywhere but the menu counts
    // The tap that was too early must not use up a turn: the next one that counts is still
    // English, and the one after it Chinese again.
    EXPECT_THAT(effects("public/audio/s1/"),
                ElementsAre("public/audio/s1/p_crocdile_ch.mp3", "public/audio/s1/p_crocdile_en.mp3",
                            "public/audio/s1/p_crocdile_ch.mp3"));

    // Dragging pulls the picture, but only while it stays in the bounds.
    eng::Node* picture = page->getChildByTag(Draw::kPictureTag);
    driver.stepSeconds(1.0);
    driver.touchDown(on);
    driver.step();
    driver.touchMove(on + eng::Vec2(100, 0));
    // Read before any step, so the springs have had no time to pull the picture back from 960 +
    // 100.
    EXPECT_NEAR(picture->getPositionX(), 1060, 1);
    driver.touchMove(on + eng::Vec2(100, 400));  // y would leave 200 < y < 880
    // The move would put y at 640 + 400 = 1040, above 880, so it is dropped and not cut to the
    // limit.
    EXPECT_NEAR(picture->getPositionY(), 640, 1);
    driver.touchUp(on + eng::Vec2(100, 400));
    EXPECT_GT(page->brushNode->getVertexCount(), 0u) << "the paint stays under the finished picture";
}

TEST_F(ColouringTest, ThePageReportsItselfAndPlaysItsMusic) {
    // Gives the page some other music to stop; without it the last check would have nothing to
    // show.
    eng::AudioEngine::getInstance()->playBackgroundMusic("public/audio/cards_bg_effect.mp3", true);
    ASSERT_NE(open(0), nullptr);
    EXPECT_THAT(analytics.namesOf("startLevel"), ElementsAre("tuya"));
    EXPECT_EQ(audio->currentMusic(), "public/audio/tuya_bg_effect.mp3");
    const auto music = audio->callsOf("playBackgroundMusic");
    ASSERT_FALSE(music.empty());
    // Only the last call is the page's; the test itself made an earlier one.
    EXPECT_TRUE(music.back().loop);
    EXPECT_FALSE(audio->callsOf("stopBackgroundMusic").empty()) << "the music playing before stops first";
}

TEST_F(ColouringTest, BackReturnsToTheChooserWhichReopensTheCameraOnlyFromPhotoMode) {
    struct Case {
        int mode;
        std::size_t photoRequests;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        ASSERT_NE(open(c.mode), nullptr);
        // Drops any messages from opening the page, so only the return to the chooser is counted.
        host.clear();
        driver.pressBack();
        driver.step();
        EXPECT_NE(layerOf<ChooseDraw>(), nullptr) << c.mode;
        EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), c.photoRequests) << c.mode;
        // The events of both rounds gather in the same list, so the test asks for one match and
        // not for an exact list.
        EXPECT_THAT(analytics.namesOf("finishLevel"), ::testing::Contains("tuya"));
    }
}

}  // namespace
}  // namespace drawtest
