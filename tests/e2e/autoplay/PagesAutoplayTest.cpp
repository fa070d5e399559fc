// The autoplay bot on the pages beside the levels: the puzzle solved by dragging
// its pieces and the album that keeps the solves across a restart; the drawing
// page bought with coins, a picture coloured until it comes alive, the photo
// mode with a camera photo and a share; the parents' page, the more-apps page
// against the stand-in server, the home screen's video button and app board.
// Every page is left with the Back key too, and photographed.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e/autoplay/AutoplayBot.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Touch.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "game/draw/mengbanLayer.h"
#include "game/memorycard/Achieve.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/QRVAppInfo.h"
#include "game/more/ToParents.h"
#include "game/more/VNHttpSingleton.h"
#include "game/more/VNMoreIconLayer.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/share/ShareSDK.h"
#include "game/platform/share/ShareSettings.h"

namespace {

// Reads the file as raw bytes, since text mode could alter the PNG signature that the share test
// compares. A file that can't be opened gives an empty string rather than an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// compare() clamps the range to the text's length, so a text shorter than the prefix compares
// unequal and nothing is thrown.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Shared fixture for the page tests. Input goes in through the driver as touches and keys, frames
// advance by session->step(), and results are read from the page objects' own fields, the stored
// settings, the recorded sounds and the host's recorded calls. The waits count 60 frames to a
// second. A page pointer belongs to the page on screen, so it has to be fetched again with
// layer<>() after leaving and returning.
class PagesAutoplay : public AutoplayBot {
protected:
    // Brings the app to the home screen, the starting point of each test here. A fatal failure in
    // this step keeps the test body from running, so the bodies can use home() straight away.
    void SetUp() override {
        AutoplayBot::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the code
        // below would go on to use a session that may not have been created.
        if (IsSkipped()) return;
        // Parameterised names ("Name/3") are file names here.
        std::replace(shotPrefix.begin(), shotPrefix.end(), '/', '-');
        ASSERT_TRUE(session->launchToHome()) << driver().dumpTree().substr(0, 600);
        session->step(30);
    }

    // Runs after skipped and failed set-ups too, hence the null check on session. Any collected
    // error line fails the test, even when its own checks passed.
    void TearDown() override {
        if (session) {
            collectErrors();
            std::printf("%s: %d screenshots in %s\n", shotPrefix.c_str(), shots, shotDir.c_str());
            for (const std::string& v : visited) std::printf("  %s\n", v.c_str());
            std::string lines;
            for (const std::string& e : errors) lines += "\n  " + e;
            // EXPECT rather than ASSERT: a fatal check would return here and leave out the base
            // class's TearDown.
            EXPECT_TRUE(errors.empty()) << errors.size() << " error lines in the log:" << lines;
        }
        AutoplayBot::TearDown();
    }

    // May be null, which effectsPlayed() takes as no sound played.
    eng::RecordingAudioBackend* recordedAudio() const {
        return eng::AudioEngine::getInstance()->getRecorder();
    }

    // Counts the recorded playEffect calls whose path matches exactly. The total keeps growing
    // during a test, so a caller that wants to see one new sound reads the count before the action
    // and compares afterwards.
    std::size_t effectsPlayed(const std::string& path) const {
        std::size_t count = 0;
        if (eng::RecordingAudioBackend* recorder = recordedAudio())
            for (const eng::AudioCall& call : recorder->callsOf("playEffect"))
                if (call.path == path) ++count;
        return count;
    }

    // Back key, then the page it must lead to.
    void backTo(const std::string& page, const std::string& from) {
        driver().pressBack();
        // A wrong page is reported without stopping the test. Callers that need a pointer from the
        // new page still have to fetch and check it.
        EXPECT_TRUE(reach(page, 60)) << "Back on " << from << " led to " << session->currentPage() << ", not "
                                     << page;
    }

    // ------------------------------------------------------------ puzzle

    eng::Node* cardNode(MemoryCard* card, int tag) const { return card->getChildByTag(tag); }

    // The running object lies scattered and every element has its body.
    bool waitPlayable(MemoryCard* card) {
        // The solved flag matters when waiting for the next object: the previous one may still be
        // on screen with its pieces and playEnabled set, and would otherwise be taken for the new
        // one.
        auto physical = [card] {
            if (!card->playEnabled || card->pieces.empty() || card->solved) return false;
            for (eng::Node* element : card->pieces)
                if (!eng::PhysicsBody::getBody(element)) return false;
            return true;
        };
        // Gives up after 1200 frames, which is 20 s.
        for (int i = 0; i < 20 * 60 && !physical(); ++i) session->step();
        session->step(40);  // the scatter takes 0.5 s
        // Asked again after the extra 40 frames, because the state found by the loop may have
        // changed in the meantime.
        return physical();
    }

    // A point inside the element where it is the topmost body, as a finger must find it.
    static bool grabPoint(eng::Node* element, eng::Vec2& out) {
        eng::PhysicsBody* body = eng::PhysicsBody::getBody(element);
        eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(element);
        // Without a body or a world there is nothing to hit, and the caller gets false with out
        // left untouched.
        if (!body || !world) return false;
        // Points to try, in order of preference: the centre of each shape, then its corners drawn
        // in towards the centre to 50% and 80% of their distance. A corner 100 px from the centre
        // gives points at 50 and 80 px. The centre may lie under another piece while a part near
        // the edge is free, and the exact corners are avoided because they sit on the border of
        // the shape.
        std::vector<eng::Vec2> candidates;
        for (eng::PhysicsShape* shape : body->getShapes()) candidates.push_back(shape->getCenter());
        for (float t : {0.5f, 0.8f})
            for (eng::PhysicsShape* shape : body->getShapes())
                for (const eng::Vec2& corner : shape->getPoints())
                    candidates.push_back(shape->getCenter() + (corner - shape->getCenter()) * t);
        for (const eng::Vec2& local : candidates) {
            // Shape centres and corners are in the body's own coordinates, while the world query
            // and the touch need world coordinates.
            const eng::Vec2 point = body->local2World(local);
            eng::Node* top = nullptr;
            for (eng::PhysicsShape* hit : world->getShapes(point)) {
                eng::PhysicsBody* other = hit->getBody();
                // Bodies with tag 0 don't count as covering the element.
                if (!other || other->getTag() == 0) continue;
                // Among the bodies under the point the highest local z-order wins. With equal
                // z-orders the first one found stays on top.
                if (!top || other->getNode()->getLocalZOrder() > top->getLocalZOrder())
                    top = other->getNode();
            }
            // The point is usable when nothing else lies over the element there, otherwise the
            // next candidate is tried.
            if (top == element) {
                out = point;
                return true;
            }
        }
        return false;
    }

    // A finger takes the element and pulls it, at most 20 px a frame, level with
    // its place and then onto it, and lets go there.
    bool dragOnto(eng::Node* element, const eng::Vec2& place) {
        eng::Vec2 finger;
        // Returns before any touch is sent, so a failed grab leaves no finger down.
        if (!grabPoint(element, finger)) return false;
        // Keeps the distance between the finger and the element's position, so that the position,
        // not the gripped spot, ends on the place. With the element at (300, 200) and the finger
        // at (320, 230) the offset is (20, 30), and a place at (800, 500) sends the finger to
        // (820, 530).
        const eng::Vec2 offset = finger - element->getPosition();
        driver().touchDown(finger);
        session->step();
        // Both waypoints are worked out before the first move. The x of the first is therefore the
        // element's x after the touch began, and the path is one vertical leg followed by one
        // horizontal leg.
        for (const eng::Vec2& waypoint : {eng::Vec2(element->getPositionX(), place.y), place}) {
            const eng::Vec2 goal = waypoint + offset;
            // A small tolerance instead of equality, as the repeated float additions need not land
            // exactly on the goal.
            while (finger.distance(goal) > 0.01f) {
                eng::Vec2 move = goal - finger;
                // Shortens a long move to 20 px and keeps its direction. A leg of 50 px takes
                // moves of 20, 20 and 10 px, one per frame.
                if (move.length() > 20) move = move * (20 / move.length());
                finger = finger + move;
                driver().touchMove(finger);
                session->step();
            }
            // The finger rests for a quarter of a second with the touch still down, so the element
            // can settle before the path turns and again before it is let go.
            session->step(15);
        }
        driver().touchUp(finger);
        session->step();
        return true;
    }

    // Every movable element onto its anchor: pieces onto the outline, each label onto its outline label.
    void solveByDragging(MemoryCard* card) {
        // A copy of the list: frames run during the drags, and the loop must stay valid if the
        // page changes card->pieces meanwhile.
        const std::vector<eng::Node*> movers(card->pieces.begin(), card->pieces.end());
        for (eng::Node* element : movers) {
            const int tag = element->getTag();
            // Tags below 1200 are picture pieces and share the one outline. From 1200 on a mover
            // is a label whose anchor has the tag just below its own, so 1203 would go to 1202.
            const int anchorTag = tag < 1200 ? MemoryCard::kOutlineTag : tag - 1;
            eng::Node* anchor = cardNode(card, anchorTag);
            // A failed ASSERT leaves this helper but not the test that called it. The callers
            // therefore check card->solved right afterwards.
            ASSERT_NE(anchor, nullptr) << "no anchor for " << tag;
            ASSERT_TRUE(dragOnto(element, anchor->getPosition())) << "no free spot to grab " << tag;
        }
        // Half a second for the last element to snap before the caller looks at the result.
        session->step(30);
    }

    // Returns null when the album doesn't open, so callers check the result before using it. The
    // card passed in must not be used once the album has replaced its page.
    Achieve* openAlbum(MemoryCard* card) {
        tapNode(cardNode(card, MemoryCard::kMedalHitTag));
        return reach("Achieve", 60) ? layer<Achieve>() : nullptr;
    }

    // Cells are tagged 100 * (level + 1) + num: object (0, 2) is 102 and object (4, 9) is 509.
    // Other nodes may carry the same tag, so the first sprite among them is taken, and null means
    // there is none.
    static eng::Sprite* albumCell(Achieve* album, int level, int num) {
        for (eng::Node* node : eng::testing::TestDriver::findAllByTag(album, 100 * (level + 1) + num))
            if (auto* cell = dynamic_cast<eng::Sprite*>(node)) return cell;
        return nullptr;
    }

    // The cell shows the coloured picture ("word.png") rather than the locked one ("word2.png").
    static bool cellShowsSolved(Achieve* album, int level, int num) {
        eng::Sprite* cell = albumCell(album, level, num);
        eng::ValueVector entries = MemoryCard::readObjectEntries(level, num);
        // The word is read from the second entry, so a shorter list can't be judged. False
        // therefore also stands for a missing cell, missing data or a frame that isn't in the
        // cache.
        if (!cell || entries.size() < 2) return false;
        const std::string word = entries[1].asValueMap().at("word").asString();
        eng::SpriteFrame* solved = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(word + ".png");
        return solved && cell->isFrameDisplayed(solved);
    }

    // ------------------------------------------------------------ drawing

    eng::MenuItem* drawItem(Draw* page, int tag) const {
        // Null stands for a missing page, a missing menu, an unknown tag or a child that isn't a
        // menu item.
        return page && page->menu ? dynamic_cast<eng::MenuItem*>(page->menu->getChildByTag(tag)) : nullptr;
    }

    bool onSwatch(Draw* page, const eng::Vec2& point) const {
        for (eng::Sprite* swatch : page->palette)
            if (swatch->getBoundingBox().containsPoint(point)) return true;
        return false;
    }

    // Colours row after row of the picture's box, the brush at the pen's tip beside
    // the finger, until the page declares the picture finished or the rows run out;
    // a screenshot when half of it is done, if asked.
    void colourToCompletion(Draw* page, bool shotAtHalf = false) {
        // The page takes points out of coveragePoints as they are coloured, so the size at the
        // start has to be kept to know when half are gone.
        const std::size_t half = page->coveragePoints.size() / 2;
        // Starting as already taken when no screenshot is wanted leaves a single flag to test in
        // the loop.
        bool halfShot = !shotAtHalf;
        // The rows and the side limits are collected before the first stroke, because the list
        // they come from shrinks while colouring goes on.
        std::vector<float> rows;
        float left = 1e9f, right = -1e9f;
        for (const eng::Vec2& p : page->coveragePoints) {
            // Exact comparison groups the points into rows, which works because points of one row
            // carry the same y. The rows keep the order in which they first appear.
            if (std::find(rows.begin(), rows.end(), p.y) == rows.end()) rows.push_back(p.y);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        // The second pass goes over the same rows for points that the first one left. It is
        // skipped when the picture is already finished.
        for (int pass = 0; pass < 2 && !page->coverageReached; ++pass) {
            for (float y : rows) {
                if (page->coverageReached) break;
                // The paint appears at the finger plus kPaintOffset, so the offset is subtracted
                // to put the brush on the row. The stroke begins 30 px left of the outermost point
                // and ends about as far beyond the right one.
                eng::Vec2 finger = eng::Vec2(left - 30, y) - Draw::kPaintOffset;
                // A stroke that starts on the palette picks a colour instead: start above it.
                eng::Vec2 start = finger;
                while (onSwatch(page, start)) start.y += 20;
                driver().touchDown(start);
                session->step();
                // When the start was lifted off the palette, this move brings the finger down to
                // the row with the touch already under way, so no colour is picked.
                if (start != finger) {
                    driver().touchMove(finger);
                    session->step();
                }
                for (float x = left - 30; x <= right + 30 && !page->coverageReached; x += 20) {
                    driver().touchMove(eng::Vec2(x, y) - Draw::kPaintOffset);
                    session->step();
                }
                // Sent even when the picture was finished in mid-row, so that no touch stays down
                // for the next step of the test.
                driver().touchUp(eng::Vec2(right + 30, y) - Draw::kPaintOffset);
                session->step();
                // Looked at once per row, after the stroke, so the screenshot may show somewhat
                // more than half coloured.
                if (!halfShot && page->coveragePoints.size() <= half) {
                    halfShot = true;
                    shot("colouring-half");
                }
            }
        }
    }

    // Colouring is mode 0 and the photo page is mode 1, both shown by the same class. Null means
    // that the page didn't open or opened in the other mode.
    Draw* waitDraw(int mode) {
        if (!reach("Draw", 60)) return nullptr;
        Draw* page = layer<Draw>();
        return page && Draw::scene_type == mode ? page : nullptr;
    }

    // A picture as the host's camera leaves it: a real image file in the data folder.
    std::string cameraPhoto(const std::string& name, const std::string& asset) {
        // The name is appended without a separator, so dataDir() has to end in one for the file to
        // land inside the folder.
        const std::string file = session->dataDir() + name;
        std::error_code failed;
        // This overload reports failure through the error code instead of throwing. The path is
        // returned in either case, and a failed copy is recorded as a test failure below.
        std::filesystem::copy_file(std::string(TUPPO_ASSETS_DIR) + "/" + asset, file,
                                   std::filesystem::copy_options::overwrite_existing, failed);
        EXPECT_FALSE(failed) << asset;
        return file;
    }
};

// ---------------------------------------------------------------- the puzzle

TEST_F(PagesAutoplay, PuzzleSolvedByDraggingIsKeptInTheAlbumAcrossARestart) {
    GameApp& app = session->app();
    tapNode(home()->getChildByTag(HomeLayer::kPuzzleTag));
    ASSERT_TRUE(reach("MemoryCard", 60));
    MemoryCard* card = layer<MemoryCard>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitPlayable(card)) << "the first object never lay scattered";
    EXPECT_EQ(MemoryCard::currentLevel, 0);
    EXPECT_EQ(MemoryCard::currentNum, 0);
    shot("puzzle-scattered");

    // Two objects in a row: the first solved, the second comes by itself 10 s later and is solved too.
    for (int num = 0; num < 2; ++num) {
        SCOPED_TRACE("object (0, " + std::to_string(num) + ")");
        // The balance before the solve, so that the reward can be checked as a difference of one
        // coin.
        const int coins = app.totalScore;
        char key[16];
        // The record's key is "round", the level and the number, for example "round01" for the
        // second object of the first set.
        std::snprintf(key, sizeof key, "round0%d", num);
        EXPECT_FALSE(driver().settingBool(key));
        solveByDragging(card);
        // Fatal, because the reward, the record and the album checked below all depend on the
        // solve.
        ASSERT_TRUE(card->solved) << card->snappedCount << " of " << card->pieces.size() << " snapped";
        // The streak carries over from one object to the next: 1 after the first solve and 2 after
        // the second.
        EXPECT_EQ(card->solveStreak, num + 1);
        // After the solve the loose pieces must be hidden, while the labels, with tags from 1200,
        // may stay in sight.
        for (eng::Node* element : card->pieces)
            EXPECT_TRUE(element->getTag() >= 1200 || !element->isVisible()) << "piece " << element->getTag();
        EXPECT_GE(effectsPlayed(card->wordSound(true)), 1u) << "the Chinese label did not speak";
        EXPECT_GE(effectsPlayed(card->wordSound(false)), 1u) << "the English label did not speak";
        session->step(60);  // the reward comes 0.9 s after the solve
        EXPECT_TRUE(driver().settingBool(key)) << "the solved record was not written";
        EXPECT_EQ(app.totalScore, coins + 1);
        // The coins must be in the settings as well as in memory, or the reward would be lost at
        // the next start.
        EXPECT_EQ(driver().settingInt("memorycard_score"), app.totalScore);
        auto* score = dynamic_cast<eng::Label*>(cardNode(card, MemoryCard::kScoreLabelTag));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->getString(), std::to_string(app.totalScore));
        session->step(90);
        shot("puzzle-solved-" + std::to_string(num));

        // The living picture speaks when tapped.
        const std::size_t spoken = effectsPlayed(card->wordSound(true));
        tapNode(cardNode(card, MemoryCard::kOutlineTag));
        // Exactly one more than just before the tap: the solve itself has already played this
        // sound.
        EXPECT_EQ(effectsPlayed(card->wordSound(true)), spoken + 1);
        if (num == 0) {
            // The waits of 60 and 90 frames since the solve make 150, so 450 more complete the 600
            // frames, or 10 s, after which the next object is due. The same card pointer is used
            // afterwards, since the object changes within the page.
            session->step(10 * 60 - 150);
            ASSERT_TRUE(waitPlayable(card)) << "the next object did not come by itself";
            EXPECT_EQ(MemoryCard::currentNum, 1);
        }
    }

    // The album shows the two solved objects, in colour with their names, the rest locked.
    Achieve* album = openAlbum(card);
    ASSERT_NE(album, nullptr) << "the medal did not open the album";
    // The album opens knowing the object it was opened from, here the second of the first set.
    EXPECT_EQ(Achieve::gameLevel, 0);
    EXPECT_EQ(Achieve::gameNum, 1);
    EXPECT_TRUE(cellShowsSolved(album, 0, 0));
    EXPECT_TRUE(cellShowsSolved(album, 0, 1));
    // The third object wasn't played, so it shows that the coloured cells really depend on a
    // solve.
    EXPECT_FALSE(cellShowsSolved(album, 0, 2));
    // The fallback is true, so a false answer can come only from a value that was written.
    EXPECT_FALSE(driver().settingBool("inFirst", true)) << "the album's first showing was not recorded";
    session->step(30);
    shot("album");

    // Its back button returns to the object it came from; its Back key to the first object.
    tapNode(album->getChildByTag(Achieve::kBackHitTag));
    ASSERT_TRUE(reach("MemoryCard", 60)) << "the album's back button led to " << session->currentPage();
    EXPECT_EQ(MemoryCard::currentNum, 1);
    // The puzzle page was built anew on the way back from the album, so the earlier pointer must
    // be replaced.
    card = layer<MemoryCard>();
    album = openAlbum(card);
    ASSERT_NE(album, nullptr);
    backTo("MemoryCard", "the album");
    EXPECT_EQ(MemoryCard::currentLevel, 0);
    EXPECT_EQ(MemoryCard::currentNum, 0);
    // A locked cell opens its object too.
    album = openAlbum(layer<MemoryCard>());
    ASSERT_NE(album, nullptr);
    tapNode(albumCell(album, 0, 2));
    ASSERT_TRUE(reach("MemoryCard", 60)) << "a cell did not open its object";
    EXPECT_EQ(MemoryCard::currentNum, 2);
    backTo("HomeLayer", "the puzzle");

    // The next launch still knows both solves.
    ASSERT_TRUE(session->restart());
    // These are read before anything is played in the new run, so they must come from what the
    // first run stored.
    EXPECT_TRUE(driver().settingBool("round00"));
    EXPECT_TRUE(driver().settingBool("round01"));
    tapNode(home()->getChildByTag(HomeLayer::kPuzzleTag));
    ASSERT_TRUE(reach("MemoryCard", 60));
    album = openAlbum(layer<MemoryCard>());
    ASSERT_NE(album, nullptr);
    EXPECT_TRUE(cellShowsSolved(album, 0, 0));
    EXPECT_TRUE(cellShowsSolved(album, 0, 1));
    EXPECT_FALSE(cellShowsSolved(album, 0, 2));
    session->step(30);
    shot("album-after-restart");
    backTo("MemoryCard", "the album");
    tapNode(layer<MemoryCard>()->getChildByTag(MemoryCard::kHomeHitTag));
    EXPECT_TRUE(reach("HomeLayer", 60)) << "the puzzle's home button led to " << session->currentPage();
}

// ---------------------------------------------------------------- drawing

TEST_F(PagesAutoplay, DrawingBoughtColouredToTheEndThenAPhotoDrawnOnAndShared) {
    GameApp& app = session->app();
    RecordingHost& host = session->host();
    // The exact amount matters: the purchase below is expected to leave 0 coins.
    ASSERT_EQ(app.totalScore, 100) << "a fresh installation has 100 coins";
    eng::Node* drawButton = home()->getChildByTag(HomeLayer::kDrawTag);
    // Until the page is bought its button is tinted grey and the lock over it is visible. The end
    // of this test checks the reverse.
    EXPECT_EQ(drawButton->getColor(), eng::Color3B(166, 166, 166));
    EXPECT_TRUE(home()->getChildByTag(HomeLayer::kLockTag)->isVisible());

    // The price dialog: the Back key closes it, the next one sells the page.
    tapNode(drawButton);
    session->step(30);
    ASSERT_NE(layer<TostLayer>(), nullptr) << "no price dialog";
    shot("price-dialog");
    driver().pressBack();
    session->step(30);
    EXPECT_EQ(layer<TostLayer>(), nullptr) << "Back did not close the price dialog";
    EXPECT_EQ(session->currentPage(), "HomeLayer");
    // The dialog must use up the key press. If it passed on to the home screen, that screen would
    // ask whether to quit.
    EXPECT_EQ(session->exitDialogsShown(), 0u) << "Back on the dialog reached the home screen";
    tapNode(home()->getChildByTag(HomeLayer::kDrawTag));
    session->step(30);
    // The first dialog is gone, so its replacement has to be looked up again.
    TostLayer* price = layer<TostLayer>();
    ASSERT_NE(price, nullptr);
    tapNode(price->buyItem);
    ASSERT_TRUE(reach("ChooseDraw", 120)) << "buying did not open the chooser";
    EXPECT_EQ(app.totalScore, 0);
    EXPECT_TRUE(driver().settingBool("userbuydraw"));
    // Arriving at the chooser after a purchase must not start the camera. The same count is
    // checked again after colouring.
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u);
    session->step(30);
    shot("chooser");

    // Colouring: a colour from the palette, then row after row until the picture is finished.
    tapNode(eng::testing::TestDriver::findAllByTag(layer<ChooseDraw>(), ChooseDraw::kColouringTag).back());
    Draw* page = waitDraw(0);
    ASSERT_NE(page, nullptr) << "the colouring item did not open the colouring page";
    session->step(60);
    tapNode(page->palette[2]);
    EXPECT_EQ(page->colourIndex, 2);
    EXPECT_EQ(effectsPlayed("draw/audio/d_huahua_huang.mp3"), 1u);
    // One frame more than the palette's second, so the first stroke falls outside that window.
    session->step(61);  // the palette's 1 s window
    ASSERT_EQ(page->pictureIndex, 0);
    const std::size_t total = page->coveragePoints.size();
    ASSERT_GT(total, 3u);
    colourToCompletion(page, true);
    ASSERT_TRUE(page->coverageReached) << page->coveragePoints.size() << " of " << total << " left";
    // Together with the next check this pins the finish to the first moment when less than a third
    // of the points are left. With 100 points, 33 left passes both: 99 is below 100 and 102 is
    // not. With 32 left the second check fails, as 99 is still below 100.
    EXPECT_LT(3 * page->coveragePoints.size(), total);
    EXPECT_GE(3 * (page->coveragePoints.size() + 1), total) << "finished later than at the first third";
    EXPECT_TRUE(page->pictureDone);
    EXPECT_FALSE(page->clipper->isVisible());
    eng::Node* picture = page->getChildByTag(Draw::kPictureTag);
    ASSERT_NE(picture, nullptr) << "no finished picture";
    // The finished picture takes part in the physics, and the clipped colouring view it replaces
    // is hidden.
    EXPECT_NE(eng::PhysicsBody::getBody(picture), nullptr);
    EXPECT_EQ(page->completedPictures, std::vector<int>{0});
    EXPECT_EQ(effectsPlayed("draw/audio/d_success.mp3"), 1u);
    // The way forward opens once the picture is finished, and there is no way back from the first
    // picture.
    EXPECT_TRUE(drawItem(page, Draw::kRightTag)->isVisible());
    EXPECT_FALSE(drawItem(page, Draw::kLeftTag)->isVisible());
    session->step(60);
    shot("colouring-finished");

    // 10 s later the next picture opens by itself; back to the first, it may be skipped forward again.
    session->step(9 * 60 + 10);
    EXPECT_EQ(page->pictureIndex, 1);
    EXPECT_EQ(page->getChildByTag(Draw::kPictureTag), nullptr);
    EXPECT_FALSE(page->pictureDone);
    EXPECT_TRUE(page->clipper->isVisible());
    EXPECT_FALSE(drawItem(page, Draw::kRightTag)->isVisible()) << "picture 1 is not finished";
    session->step(30);
    shot("colouring-next");
    tapNode(drawItem(page, Draw::kLeftTag));
    EXPECT_EQ(page->pictureIndex, 0);
    // The first picture still counts as finished after going back, so the forward button is there
    // without colouring it again.
    EXPECT_TRUE(drawItem(page, Draw::kRightTag)->isVisible());

    // Back leads to the chooser, which asks for no photo on the way back from colouring.
    backTo("ChooseDraw", "the colouring page");
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u);

    // The camera: the chooser waits for the host's photo, then the photo page opens with it.
    const std::string photo = cameraPhoto("IMG_0001.jpg", "memorycard/image/c_bg.jpg");
    tapNode(eng::testing::TestDriver::findAllByTag(layer<ChooseDraw>(), ChooseDraw::kCameraTag).back());
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 1u);
    session->step(30);
    // Half a second after the request the chooser must still be there, as the photo page may open
    // only when the host delivers a picture.
    EXPECT_EQ(session->currentPage(), "ChooseDraw");
    // Plays the host's part: the camera answers with the path of the image file.
    NativeCallIns::takePhotoEnd(photo, 0);
    page = waitDraw(1);
    ASSERT_NE(page, nullptr) << "the photo did not open the photo page";
    EXPECT_EQ(Draw::_path, photo);
    session->step(70);
    auto* shown = dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPhotoTag));
    ASSERT_NE(shown, nullptr) << "the photo is not on the page";
    EXPECT_EQ(shown->getTexture()->getPath(), photo);
    EXPECT_FALSE(page->shareItem->isVisible()) << "share before the first line";
    shot("photo");

    // Three slanting lines starting at y 400, 600 and 800, each rising 80 px on its way across the
    // middle of the screen. The shared picture is later searched for them.
    for (float y = 400; y <= 800; y += 200) driver().drag(eng::Vec2(600, y), eng::Vec2(1300, y + 80), 20);
    EXPECT_GT(page->photoInk->getVertexCount(), 0u);
    ASSERT_TRUE(page->shareItem->isVisible());
    session->step(10);
    shot("photo-lines");

    // The share: a 900 x 800 picture of the drawing with the slogan and the link reach the share SDK.
    tapNode(page->shareItem);
    ASSERT_TRUE(passGate("gate-share")) << "the share asked no parents' gate";
    session->step(3);
    EXPECT_TRUE(driver().logContains("#### HelloWorld 分享成功"));
    std::string sharedPicture;
    // Looks for the PNG by its extension, as the folder also receives a text file and the full
    // name of the picture isn't known beforehand.
    for (const auto& entry : std::filesystem::directory_iterator(umeng::social::ShareSDK::sharedFolder()))
        if (entry.path().extension() == ".png") sharedPicture = entry.path().string();
    ASSERT_FALSE(sharedPicture.empty()) << "nothing was shared";
    EXPECT_TRUE(startsWith(std::filesystem::path(sharedPicture).filename().string(), "rewardHeadDrawed"));
    // The first four bytes of the PNG signature, which tell that the content and not just the
    // extension is PNG.
    EXPECT_EQ(readFile(sharedPicture).substr(0, 4), "\x89PNG");
    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(sharedPicture));
    EXPECT_EQ(image.getWidth(), 900);
    EXPECT_EQ(image.getHeight(), 800);
    // It holds the drawing: the red lines, under the finger, in the middle of the screen.
    int red = 0;
    for (int i = 0; i < image.getWidth() * image.getHeight(); ++i) {
        // Four bytes per pixel, with red, green and blue first. A pixel counts as red when it is
        // strong in red and weak in both other channels.
        const uint8_t* p = image.getData() + 4 * static_cast<std::size_t>(i);
        if (p[0] > 200 && p[1] < 80 && p[2] < 80) ++red;
    }
    EXPECT_GT(red, 2000) << "the shared picture shows no lines";
    std::error_code ignored;
    // Keeps a copy beside the screenshots for viewing. A failure to copy is ignored, since it says
    // nothing about the share itself.
    std::filesystem::copy_file(sharedPicture, shotDir + shotPrefix + "-shared.png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    // The text lies next to the picture under the same name: the four characters of ".png" are cut
    // off and ".txt" is put in their place.
    const std::string note = readFile(sharedPicture.substr(0, sharedPicture.size() - 4) + ".txt");
    const std::size_t lineEnd = note.find('\n');
    // Must stop the test here: without a line break lineEnd + 1 would wrap round to 0, and the
    // link would be compared with the whole note.
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_GT(lineEnd, 0u) << "the share has no text";
    // The first line is the slogan, and what follows must be the link and its line break with
    // nothing after it.
    EXPECT_EQ(note.substr(lineEnd + 1), ShareSettings::targetUrl() + "\n");
    EXPECT_NE(layer<Draw>(), nullptr) << "sharing changed the page";

    // A newer photo picked on the host replaces the old one and its lines.
    const std::string second = cameraPhoto("IMG_0002.png", "home/home_bj.png");
    NativeCallIns::photoPicked(second);
    session->step(70);
    // Looked up again because the new photo may sit in a new sprite, which would leave the earlier
    // pointer stale.
    shown = dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPhotoTag));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTexture()->getPath(), second);
    EXPECT_EQ(page->photoInk->getVertexCount(), 0u);
    shot("photo-picked");

    // Back from the photo page: the chooser opens the camera again and waits for it.
    backTo("ChooseDraw", "the photo page");
    // One request from the camera item and one from coming back from the photo page. Coming back
    // from colouring added none.
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 2u);
    session->step(30);
    EXPECT_EQ(session->currentPage(), "ChooseDraw");
    backTo("HomeLayer", "the chooser");

    // Bought once, the button is white, unlocked, and opens the chooser at no charge.
    session->step(30);
    EXPECT_EQ(home()->getChildByTag(HomeLayer::kDrawTag)->getColor(), eng::Color3B(255, 255, 255));
    EXPECT_FALSE(home()->getChildByTag(HomeLayer::kLockTag)->isVisible());
    shot("home-bought");
    tapNode(home()->getChildByTag(HomeLayer::kDrawTag));
    ASSERT_TRUE(reach("ChooseDraw", 60));
    // The balance stayed at 0, so a second charge would not have been possible without showing
    // here.
    EXPECT_EQ(app.totalScore, 0);
}

// Every picture of the series, coloured one after the other, to the end overlay.
TEST_F(PagesAutoplay, EveryPictureColouredUntilTheEndOverlay) {
    // More than a fresh installation has, set directly in memory, so this test doesn't rest on the
    // exact starting balance.
    session->app().totalScore = 130;
    tapNode(home()->getChildByTag(HomeLayer::kDrawTag));
    session->step(30);
    TostLayer* price = layer<TostLayer>();
    ASSERT_NE(price, nullptr);
    tapNode(price->buyItem);
    ASSERT_TRUE(reach("ChooseDraw", 120));
    tapNode(eng::testing::TestDriver::findAllByTag(layer<ChooseDraw>(), ChooseDraw::kColouringTag).back());
    Draw* page = waitDraw(0);
    ASSERT_NE(page, nullptr);
    session->step(30);

    for (int index = 0; index < Draw::kPictureCount; ++index) {
        SCOPED_TRACE("picture " + std::to_string(index) + " " + page->pictureFrames[index]);
        // Fatal, since a picture out of step would make the remaining rounds check the wrong one.
        ASSERT_EQ(page->pictureIndex, index);
        // Going back is possible from the second picture on.
        EXPECT_EQ(drawItem(page, Draw::kLeftTag)->isVisible(), index > 0);
        EXPECT_FALSE(drawItem(page, Draw::kRightTag)->isVisible()) << "ahead over an unfinished picture";
        colourToCompletion(page);
        ASSERT_TRUE(page->pictureDone)
            << page->coveragePoints.size() << " of " << page->coverageTotal << " left";
        ASSERT_NE(page->getChildByTag(Draw::kPictureTag), nullptr);
        // A screenshot of each tenth picture, at index 9, 19 and so on, enough to look through a
        // long series.
        if (index % 10 == 9) {
            session->step(30);
            shot("picture-" + std::to_string(index));
        }
        // Moves on by hand instead of waiting 10 s for each picture. The last one is left alone,
        // because the end overlay must come by itself.
        if (index + 1 < Draw::kPictureCount) {
            ASSERT_TRUE(drawItem(page, Draw::kRightTag)->isVisible());
            session->step(20);
            tapNode(drawItem(page, Draw::kRightTag));
            session->step(20);
        }
    }
    EXPECT_EQ(page->completedPictures.size(), static_cast<std::size_t>(Draw::kPictureCount));
    EXPECT_FALSE(drawItem(page, Draw::kRightTag)->isVisible()) << "there is nothing after the last picture";

    // The last one brings the end overlay 5 s after its success sound, and no automatic advance.
    // (The overlay shares its tag with the paper.)
    auto endOverlay = [&]() -> mengbanLayer* {
        for (eng::Node* child : page->getChildren())
            if (auto* overlay = dynamic_cast<mengbanLayer*>(child)) return overlay;
        return nullptr;
    };
    // 300 frames make the 5 s: 30 have passed and 260 follow, so this looks at about frame 290 and
    // the next check at about 310. The 30 hold only while the last index ends in 9; with a number
    // of pictures that isn't a multiple of ten, that screenshot and its frames fall away.
    session->step(5 * 60 - 30 - 10);  // 30 frames went by for the last picture's screenshot
    EXPECT_EQ(endOverlay(), nullptr) << "the overlay came early";
    session->step(20);
    mengbanLayer* overlay = endOverlay();
    ASSERT_NE(overlay, nullptr) << "no end overlay after the last picture";
    EXPECT_EQ(overlay->getTag(), Draw::kOverlayTag);
    // The overlay must lie above all its siblings. Equal z-order isn't enough either, as the check
    // asks for strictly less.
    for (eng::Node* child : page->getChildren()) {
        if (child == overlay) continue;
        EXPECT_LT(child->getLocalZOrder(), overlay->getLocalZOrder())
            << "above the overlay: tag " << child->getTag();
    }
    session->step(90);  // the drop-in
    EXPECT_EQ(page->pictureIndex, Draw::kPictureCount - 1);
    shot("end-overlay");
    tapNode(overlay->getChildByTag(mengbanLayer::kReplayTag));
    // The replay starts a new page, so page is fetched again. The endOverlay lambda holds page by
    // reference and from here on searches the new one.
    page = waitDraw(0);
    // The null check comes first in the same condition, so the fields are read only when a page
    // was found.
    ASSERT_TRUE(page && page->pictureIndex == 0 && page->completedPictures.empty())
        << "the overlay's replay did not start the series again";
    session->step(10);
    EXPECT_EQ(endOverlay(), nullptr);
    backTo("ChooseDraw", "the colouring page");
    EXPECT_EQ(session->host().countOf("sendMSG_TakePhoto"), 0u);
    eng::Node* homeItem = nullptr;
    // The home button has no tag of its own to search for, so it is picked out among the untagged
    // nodes by the file name of its image.
    for (eng::Node* node :
         eng::testing::TestDriver::findAllByTag(layer<ChooseDraw>(), eng::Node::INVALID_TAG)) {
        auto* item = dynamic_cast<eng::MenuItemSprite*>(node);
        auto* image = item ? dynamic_cast<eng::Sprite*>(item->getNormalImage()) : nullptr;
        if (image && image->getTexture() &&
            image->getTexture()->getPath().find("p_ui_button_home.png") != std::string::npos)
            homeItem = item;
    }
    ASSERT_NE(homeItem, nullptr) << "no home button on the chooser";
    tapNode(homeItem);
    EXPECT_TRUE(reach("HomeLayer", 60)) << "the chooser's home button led to " << session->currentPage();
}

// One set of ten objects per process: each solved by dragging, the album's trophies follow.
class PuzzleSetAutoplay : public PagesAutoplay, public ::testing::WithParamInterface<int> {};

// Reaches the set through the album, solves its ten objects in order and returns to the album for
// the cells and trophies. The play button moves on after each solve, which saves the wait of 10 s.
TEST_P(PuzzleSetAutoplay, EveryObjectOfTheSetSolvedByDragging) {
    const int level = GetParam();
    tapNode(home()->getChildByTag(HomeLayer::kPuzzleTag));
    ASSERT_TRUE(reach("MemoryCard", 60));
    Achieve* album = openAlbum(layer<MemoryCard>());
    ASSERT_NE(album, nullptr);
    // The child scrolls down to the set and opens its first object.
    for (int i = 0; i < 12; ++i) {
        // Measured anew before each drag, as the cell moves with the scrolled content. At most 12
        // drags are tried.
        const float y = centreOf(albumCell(album, level, 0)).y;
        if (y > 300 && y < 800) break;
        // A cell at or below 300 is too low on the screen, so the finger pushes the content up by
        // 400 px. One at 800 or above is pulled down by the same amount.
        if (y <= 300)
            driver().drag(eng::Vec2(960, 150), eng::Vec2(960, 550), 20);
        else
            driver().drag(eng::Vec2(960, 800), eng::Vec2(960, 400), 20);
        // Time for the scrolling to run out, otherwise the next measurement or the tap would aim
        // at a moving cell.
        session->step(90);
    }
    auto* view = dynamic_cast<eng::ScrollView*>(album->getChildByTag(Achieve::kScrollViewTag));
    ASSERT_NE(view, nullptr);
    const float offset = view->getContentOffset().y;
    // However far the drags went, the list must have come to rest between its lowest offset and 0.
    EXPECT_TRUE(offset >= Achieve::kLowestOffset && offset <= 0) << offset;
    tapNode(albumCell(album, level, 0));
    ASSERT_TRUE(reach("MemoryCard", 60)) << "the set's first cell did not open";
    MemoryCard* card = layer<MemoryCard>();
    EXPECT_EQ(MemoryCard::currentLevel, level);

    for (int num = 0; num < 10; ++num) {
        SCOPED_TRACE("object (" + std::to_string(level) + ", " + std::to_string(num) + ")");
        ASSERT_TRUE(waitPlayable(card)) << "the object never lay scattered";
        // Confirms that the play button led to the very next object, and on the first round that
        // the album cell opened object 0.
        ASSERT_EQ(MemoryCard::currentNum, num);
        solveByDragging(card);
        ASSERT_TRUE(card->solved) << card->snappedCount << " of " << card->pieces.size() << " snapped";
        session->step(2 * 60);  // the reward, then the play button comes back up
        EXPECT_TRUE(driver().settingBool("round" + std::to_string(level) + std::to_string(num)));
        if (num == 5) shot("solved-" + std::to_string(num));
        // Not pressed after the tenth object, so the card stays on it for the streak check and the
        // way to the album.
        if (num < 9) tapNode(card->getChildByTag(MemoryCard::kPlayTag));
    }
    EXPECT_EQ(card->solveStreak, 10);

    album = openAlbum(card);
    ASSERT_NE(album, nullptr);
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    for (int num = 0; num < 10; ++num) EXPECT_TRUE(cellShowsSolved(album, level, num)) << num;
    // The trophies are children of the same panel as the set's cells, so any cell of the set leads
    // to them.
    eng::Node* panel = albumCell(album, level, 0)->getParent();
    for (int k = 0; k < 3; ++k) {
        // Trophies are tagged 10 * (level + 1) + k: for level 2 these are 30, 31 and 32. With five
        // sets they stay below the cells' tags, which begin at 100.
        auto* trophy = dynamic_cast<eng::Sprite*>(panel->getChildByTag(10 * (level + 1) + k));
        ASSERT_NE(trophy, nullptr) << k;
        char earned[32];
        // All three trophies of a set must show the same earned image, for level 2
        // "thing_0301.png".
        std::snprintf(earned, sizeof earned, "thing_0%d01.png", level + 1);
        EXPECT_TRUE(trophy->isFrameDisplayed(frames->getSpriteFrameByName(earned))) << "trophy " << k;
    }
    session->step(30);
    shot("album");
}

// The end of the range is excluded, so the levels are 0 to 4. The slash that this puts into the
// test names is replaced in SetUp.
INSTANTIATE_TEST_SUITE_P(Sets, PuzzleSetAutoplay, ::testing::Range(0, 5));

// ---------------------------------------------------------------- parents, promotion, video

TEST_F(PagesAutoplay, ParentsMoreAppsVideoAndTheAppBoard) {
    RecordingHost& host = session->host();
    const std::string server = session->promoServer();
    // The icons, banners and links below all come from this server, so the test can't go on
    // without it.
    ASSERT_FALSE(server.empty()) << "the stand-in server did not start";

    // The video button asks the host for its video page and the home stays.
    const std::size_t clicks = effectsPlayed("public/audio/p_pressed.wav");
    tapNode(home()->getChildByTag(HomeLayer::kVideoTag));
    session->step(10);
    // The tap alone must reach neither the host nor the click sound. The request goes out once the
    // gate is passed.
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 0u) << "the video page before the parents' gate";
    EXPECT_EQ(effectsPlayed("public/audio/p_pressed.wav"), clicks) << "the video button clicks";
    ASSERT_TRUE(passGate("gate-video"));
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 1u);
    EXPECT_EQ(session->currentPage(), "HomeLayer");

    // The board hangs in with an icon from the goods server once its first cycle is over.
    VNMoreIconLayer* board = nullptr;
    // The cast result is assigned within the condition, so board is null after the loop if no
    // child is of that type.
    for (eng::Node* child : home()->getChildren())
        if ((board = dynamic_cast<VNMoreIconLayer*>(child))) break;
    ASSERT_NE(board, nullptr) << "no app board on the home screen";
    // Reads the icon's path at the moment of the call, because the board changes its image over
    // time. An icon without a sprite or texture gives an empty path.
    auto boardIcon = [&] {
        auto* image = dynamic_cast<eng::Sprite*>(board->getIconItem()->getNormalImage());
        return image && image->getTexture() ? image->getTexture()->getPath() : std::string();
    };
    // The icons arrive over the network and not after a known number of frames, so this waits for
    // the condition, up to a limit.
    ASSERT_TRUE(driver().stepUntilWithin(
        [] { return !VNHttpSingleton::getInstance()->getIconsArray().empty(); }, 20.0))
        << "no icon came from the goods server";
    // 1080 frames, or 18 s, let the board get past its first cycle, after which a downloaded icon
    // may take its place.
    session->step(18 * 60);
    EXPECT_NE(boardIcon().find("imageCache/"), std::string::npos) << boardIcon();
    shot("home-board");
    tapNode(board->getIconItem());
    ASSERT_TRUE(passGate());
    EXPECT_EQ(host.countOf("sendMSG_toMore"), 1u);
    EXPECT_EQ(session->currentPage(), "HomeLayer");

    // The parents' page: the text scrolls within its clamp; home button and Back key lead home.
    tapNode(home()->getChildByTag(HomeLayer::kParentsTag));
    ASSERT_TRUE(reach("ToParents", 60));
    ToParents* parents = layer<ToParents>();
    auto* view = dynamic_cast<eng::ScrollView*>(parents->getChildByTag(ToParents::kScrollViewTag));
    ASSERT_NE(view, nullptr);
    // The container begins at its lowest position, which shows the top of the text, and rises
    // towards 0 as the reader scrolls down.
    EXPECT_EQ(view->getContainer()->getPositionY(), parents->getLowestPosition())
        << "the text's top is not shown";
    session->step(30);
    shot("parents");
    // Four upward drags of 700 px, meant to push against the far end so that the clamp is tested
    // as well as the scrolling.
    for (int i = 0; i < 4; ++i) driver().drag(eng::Vec2(960, 200), eng::Vec2(960, 900), 10);
    session->step(60);
    EXPECT_LE(view->getContainer()->getPositionY(), 0.0f);
    EXPECT_GT(view->getContainer()->getPositionY(), parents->getLowestPosition())
        << "the text did not scroll";
    EXPECT_EQ(view->getContainer()->getPositionX(), 0.0f);
    shot("parents-scrolled");
    tapNode(parents->getChildByTag(ToParents::kHitAreaTag));
    EXPECT_TRUE(reach("HomeLayer", 60)) << "the parents' home button led to " << session->currentPage();
    // Opened a second time because the home button has already left the page, and the Back key
    // needs its own try.
    tapNode(home()->getChildByTag(HomeLayer::kParentsTag));
    ASSERT_TRUE(reach("ToParents", 60));
    backTo("HomeLayer", "the parents' page");

    // The more-apps page: four banners from the advertising server over the app grid.
    session->app().toMoreGame();
    ASSERT_TRUE(reach("More", 60));
    More* more = layer<More>();
    std::vector<BannerADS*> banners;
    // Collected in the order of their tags, so that banners[i] is the banner checked against
    // "android" and i + 1 below.
    for (int i = 0; i < More::kBannerCount; ++i)
        for (eng::Node* node : eng::testing::TestDriver::findAllByTag(more, More::kFirstBannerTag + i))
            if (auto* banner = dynamic_cast<BannerADS*>(node)) banners.push_back(banner);
    ASSERT_EQ(banners.size(), 4u);
    // Each banner loads on its own, so the wait ends only when all four report that they are
    // showing.
    ASSERT_TRUE(driver().stepUntilWithin(
        [&] {
            for (BannerADS* banner : banners)
                if (!banner->getIsShow()) return false;
            return true;
        },
        20.0))
        << "the banners never showed";
    for (int i = 0; i < 4; ++i) {
        const std::string tag = "android" + std::to_string(i + 1);
        EXPECT_EQ(banners[i]->getADSTag(), tag);
        EXPECT_EQ(banners[i]->getHrefUrl(), server + "/ads/" + tag + ".html");
        EXPECT_NE(banners[i]->getDescription().find(tag), std::string::npos) << banners[i]->getDescription();
    }
    session->step(60);
    shot("more-apps");
    tapNode(banners[0]);
    session->step(2);
    ASSERT_TRUE(passGate("gate-banner"));
    // Fatal, because the next line takes the first recorded call and needs it to exist.
    ASSERT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].text, server + "/ads/android1.html");
    ASSERT_GE(more->getAppinfoList().size(), 1u);
    eng::Node* firstApp = nullptr;
    // Other nodes may carry the same tag, so the cast keeps to menu items. If several match, the
    // last one is used.
    for (eng::Node* node : eng::testing::TestDriver::findAllByTag(more, More::kFirstAppTag))
        if (dynamic_cast<eng::MenuItem*>(node)) firstApp = node;
    ASSERT_NE(firstApp, nullptr);
    tapNode(firstApp);
    ASSERT_TRUE(passGate());
    ASSERT_EQ(host.countOf("sendMSG_DownApp"), 1u);
    const std::string app = host.callsOf("sendMSG_DownApp")[0].text;
    // The host receives the app as JSON text, and its url must be that of the first entry in the
    // page's list, the one whose item was tapped.
    EXPECT_NE(app.find("\"url\":\"" + more->getAppinfoList()[0]->getUrl() + "\""), std::string::npos) << app;
    backTo("HomeLayer", "the more-apps page");
    // Opened again for the other way out, since the Back key has closed the page above.
    session->app().toMoreGame();
    ASSERT_TRUE(reach("More", 60));
    tapNode(layer<More>()->getChildByTag(1));
    EXPECT_TRUE(reach("HomeLayer", 60)) << "the more-apps home button led to " << session->currentPage();
}

}  // namespace
