/*
 * Checks the album, whose five panels show ten objects and three trophies each, as the stored
 * "round" flags say which objects are solved. Flags are stored first, then openAlbum() shows the
 * scene and keeps its layer in `album`, through which the other helpers look things up. Sets count
 * from 0 but panels from 1, so object j of set s is cell 100 * (s + 1) + j with the key "round" +
 * s + j, and trophies are tagged 10 * (s + 1) + k. The tests cover what the cells show, how names
 * are spaced, scrolling and tapping, broken data, and a full play through all puzzles.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "engine/base/RefPtr.h"
#include "engine/base/UserDefault.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/ScrollView.h"
#include "game/memorycard/PuzzleFixture.h"

using puzzletest::PuzzleTest;

namespace {

class AlbumTest : public PuzzleTest {
protected:
    // `num` is the object the child came from; it matters for going back, not for which panel is
    // in view.
    Achieve* openAlbum(int level, int num) {
        show(Achieve::createScene(level, num));
        album = layerOf<Achieve>();
        return album;
    }

    eng::ScrollView* scroll() const {
        return album->getChildByTag<eng::ScrollView*>(Achieve::kScrollViewTag);
    }
    eng::Node* container() const { return scroll()->getContainer(); }

    // Panel i (1..5) is the i-th child added to the container.
    eng::Node* panel(int i) const {
        // A panel is recognised by its first cell or its first trophy, so it is still found if one
        // of them is absent. The tags cannot be mistaken for another panel's: trophies start at 10
        // to 50 and cells at 100 to 500. The result is null if neither tag is there.
        for (eng::Node* child : container()->getChildren())
            if (child->getChildByTag(100 * i) || child->getChildByTag(10 * i)) return child;
        return nullptr;
    }

    bool shows(int panelIndex, int tag, const std::string& frame) const {
        // The panel must exist, as it is used unchecked; a missing child or one that is no sprite
        // gives false.
        auto* sprite = dynamic_cast<eng::Sprite*>(panel(panelIndex)->getChildByTag(tag));
        return sprite &&
               sprite->isFrameDisplayed(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }

    // Labels under a cell: the two whose position is the cell's minus (0, 180).
    std::vector<eng::Label*> labelsOf(int panelIndex, int cellTag) const {
        // The labels are picked by exact position, so they have to stay at the cell's position
        // minus (0, 180) to be found. Panel and cell must both exist.
        eng::Node* cell = panel(panelIndex)->getChildByTag(cellTag);
        std::vector<eng::Label*> found;
        for (eng::Node* child : panel(panelIndex)->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child))
                if (label->getPosition() == cell->getPosition() - eng::Vec2(0, 180)) found.push_back(label);
        return found;
    }

    eng::Vec2 onScreen(int panelIndex, int cellTag) const {
        eng::Node* cell = panel(panelIndex)->getChildByTag(cellTag);
        // The cell's position is in its panel's space, which moves with the scrolling, so the
        // result holds only until the next scroll and has to be asked for again after one.
        return cell->getParent()->convertToWorldSpace(cell->getPosition());
    }

    // Set by openAlbum() and used by all the lookups above. It belongs to the scene shown then, so
    // it is not to be used once a tap or Back has opened a puzzle.
    Achieve* album = nullptr;
};

}  // namespace

TEST_F(AlbumTest, FreshAlbumShowsLockedCellsNoNamesAndNoTrophies) {
    openAlbum(0, 0);
    EXPECT_TRUE(eng::UserDefault::getInstance()->hasKey("inFirst"));
    // The default here is true, so reading false proves that opening the album stored the value.
    EXPECT_FALSE(driver.settingBool("inFirst", true));
    for (int i = 1; i <= 5; ++i) {
        // Entry 1 of an object holds its key word, which also names its pictures: word + ".png" in
        // colour and word + "2.png" while locked.
        eng::ValueVector first = MemoryCard::readObjectEntries(i - 1, 0);
        std::string word = first[1].asValueMap().at("word").asString();
        EXPECT_TRUE(shows(i, 100 * i, word + "2.png")) << i;
        for (eng::Label* label : labelsOf(i, 100 * i)) EXPECT_FALSE(label->isVisible());
        for (int k = 0; k < 3; ++k) {
            char frame[32];
            // A trophy's picture ends in 01 when earned and in 02 when not, after the panel's
            // number: panel 3 without trophies shows thing_0302.png three times.
            std::snprintf(frame, sizeof frame, "thing_0%d02.png", i);
            EXPECT_TRUE(shows(i, 10 * i + k, frame)) << i << " " << k;
        }
        for (int j = 0; j < 10; ++j) {
            eng::Node* cell = panel(i)->getChildByTag(100 * i + j);
            ASSERT_NE(cell, nullptr);
            eng::Size size = cell->getContentSize();
            // Each picture is scaled so that its longer side is 200: one of 400 by 250 would get
            // the scale 0.5 and show as 200 by 125.
            EXPECT_NEAR(std::max(size.width, size.height) * cell->getScale(), 200, 0.01);
        }
    }
}

TEST_F(AlbumTest, SolvedObjectsShowColourNamesAndEarnTrophiesAtOneSixAndTen) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // Three sets stand at three different counts: six solved in set 3, one in set 0 and all ten in
    // set 4. The flags must be stored before the album opens, which builds its cells from them.
    for (int j = 0; j < 6; ++j) store->setBoolForKey(("round3" + std::to_string(j)).c_str(), true);
    store->setBoolForKey("round07", true);
    for (int j = 0; j < 10; ++j) store->setBoolForKey(("round4" + std::to_string(j)).c_str(), true);
    openAlbum(3, 0);

    // Six solved earn the trophies for one and for six but not the one for ten; the single object
    // in panel 1 earns just the first.
    EXPECT_TRUE(shows(4, 40, "thing_0401.png"));
    EXPECT_TRUE(shows(4, 41, "thing_0401.png"));
    EXPECT_TRUE(shows(4, 42, "thing_0402.png"));
    EXPECT_TRUE(shows(1, 10, "thing_0101.png"));
    EXPECT_TRUE(shows(1, 11, "thing_0102.png"));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(shows(5, 50 + k, "thing_0501.png"));

    // Set 0, object 7: in colour, "display name:" ending where the key word starts.
    eng::ValueVector entries = MemoryCard::readObjectEntries(0, 7);
    std::string word = entries[1].asValueMap().at("word").asString();
    std::string display = entries[3].asValueMap().at("word").asString();
    EXPECT_TRUE(shows(1, 107, word + ".png"));
    std::vector<eng::Label*> labels = labelsOf(1, 107);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->getString(), display + ":");
    // Both labels stand at the same point. The name is anchored by its right edge and the word by
    // its left, so they meet there whatever their lengths.
    EXPECT_EQ(labels[0]->getAnchorPoint(), eng::Vec2(1, 0.5f));
    EXPECT_EQ(labels[1]->getString(), word);
    EXPECT_EQ(labels[1]->getAnchorPoint(), eng::Vec2(0, 0.5f));
    for (eng::Label* label : labels) EXPECT_TRUE(label->isVisible());
    // The neighbour, object 6, was not solved and must stay locked.
    EXPECT_TRUE(
        shows(1, 106, MemoryCard::readObjectEntries(0, 6)[1].asValueMap().at("word").asString() + "2.png"));
}

// Everything solved: on every page of the album, the names of two cells never come closer
// than the gap, nor to the board's edge; each pair still meets under its cell; and only pairs
// that clash at full size are set smaller.
TEST_F(AlbumTest, NamesOfNeighbouringCellsKeepTheirDistanceOnEveryPage) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int level = 0; level < 5; ++level)
        for (int j = 0; j < 10; ++j)
            store->setBoolForKey(("round" + std::to_string(level) + std::to_string(j)).c_str(), true);
    // The hundredth taken off absorbs rounding from converting the boxes to screen space.
    const float gapWanted = Achieve::kLabelGap - 0.01f;
    auto screenBox = [](const eng::Node* node) {
        const eng::Size size = node->getContentSize();
        // Two opposite corners are converted and then sorted by min and max, so scaling and
        // position of all the parents are taken into account.
        const eng::Vec2 a = node->convertToWorldSpace(eng::Vec2::ZERO);
        const eng::Vec2 b = node->convertToWorldSpace(eng::Vec2(size.width, size.height));
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    };
    auto fullWidth = [](const std::string& text) {
        // Measures the text as it would be at the full size of 40, whatever size the album chose
        // for it.
        return eng::Label::createWithTTF(text, "fonts/fangzhengchuyuan.ttf", 40)->getContentSize().width;
    };
    // The board's inside: where its picture, along the middle of its height, turns from its
    // fill to its frame on either side.
    std::map<std::string, eng::RefPtr<eng::Image>> pictures;
    auto insideFrame = [&pictures](eng::Sprite* board, const eng::Rect& onScreen) {
        // Pictures are kept by path, so a board seen on several pages is read from disk just once.
        eng::RefPtr<eng::Image>& picture = pictures[board->getTexture()->getPath()];
        if (!picture) {
            picture = eng::RefPtr<eng::Image>(new eng::Image());
            // The new image starts with a reference of its own and the RefPtr adds another; giving
            // up the first leaves the RefPtr as the only owner.
            picture->release();
            if (!picture->initWithImageFile(board->getTexture()->getPath())) {
                ADD_FAILURE() << "the board's picture does not read";
                // Clearing the entry makes a later call try again instead of using an image
                // without pixels. The whole board then stands in for its inside.
                picture = nullptr;
                return onScreen;
            }
        }
        const eng::Image& image = *picture;
        const int w = image.getWidth(), y = image.getHeight() / 2;
        auto at = [&](int x) {
            // Pixels are four bytes each, row after row; the fourth byte is left out of the
            // comparison.
            const unsigned char* p = image.getData() + (static_cast<std::size_t>(y) * w + x) * 4;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        // The middle pixel gives the fill colour. The search then runs inwards from both ends to
        // the first pixel of that colour and stops at the middle at the latest.
        const std::array<int, 3> fill = at(w / 2);
        int left = 0, right = w - 1;
        while (left < w / 2 && at(left) != fill) ++left;
        while (right > w / 2 && at(right) != fill) --right;
        // Turns picture pixels into screen units. If a picture 1000 wide is drawn 500 wide and the
        // fill runs from pixel 20 to 979, the scale is 0.5, the inside starts 10 from the left and
        // is (979 + 1 - 20) * 0.5 = 480 wide.
        const float scale = onScreen.size.width / w;
        return eng::Rect(onScreen.getMinX() + left * scale, onScreen.getMinY(), (right + 1 - left) * scale,
                         onScreen.size.height);
    };
    const eng::Rect screen(0, 0, 1920, 1080);
    std::set<std::string> smaller;
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE("page of set " + std::to_string(page));
        ASSERT_NE(openAlbum(page, 0), nullptr);
        driver.step();
        struct Named {
            int cell;
            eng::Rect box;
        };
        std::vector<Named> named;
        int shownCount = 0;
        for (int i = 1; i <= 5; ++i) {
            eng::Node* board = nullptr;
            // The board is the panel's sprite whose picture path contains "c_bg_0", as it is
            // looked up by neither tag nor order.
            for (eng::Node* child : panel(i)->getChildren()) {
                auto* sprite = dynamic_cast<eng::Sprite*>(child);
                if (sprite && sprite->getTexture() &&
                    sprite->getTexture()->getPath().find("c_bg_0") != std::string::npos)
                    board = sprite;
            }
            ASSERT_NE(board, nullptr);
            const eng::Rect boardBox = insideFrame(static_cast<eng::Sprite*>(board), screenBox(board));
            // Each cell's two labels, name first.
            std::vector<std::pair<const eng::Label*, const eng::Label*>> cells;
            for (int j = 0; j < 10; ++j) {
                const std::vector<eng::Label*> labels = labelsOf(i, 100 * i + j);
                ASSERT_EQ(labels.size(), 2u) << 100 * i + j;
                // The name is the half anchored by its right edge, so the order in which the
                // labels were added does not matter here.
                const eng::Label* name = labels[0]->getAnchorPoint().x == 1 ? labels[0] : labels[1];
                cells.emplace_back(name, name == labels[0] ? labels[1] : labels[0]);
            }
            for (int j = 0; j < 10; ++j) {
                const int tag = 100 * i + j;
                const eng::Label* name = cells[j].first;
                const eng::Label* word = cells[j].second;
                SCOPED_TRACE(name->getString() + word->getString());
                ASSERT_TRUE(name->isVisible() && word->isVisible());
                const eng::Rect a = screenBox(name), b = screenBox(word);
                EXPECT_NEAR(a.getMaxX(), b.getMinX(), 0.5f) << "the halves meet";
                const float centre = onScreen(i, tag).x;
                EXPECT_NEAR(a.getMaxX(), centre, 0.5f) << "under the cell";
                // Both halves must shrink together, or one line would show two sizes.
                EXPECT_FLOAT_EQ(name->getFontSize(), word->getFontSize());
                for (const eng::Rect& box : {a, b}) {
                    EXPECT_GE(box.getMinX() - boardBox.getMinX(), gapWanted);
                    EXPECT_GE(boardBox.getMaxX() - box.getMaxX(), gapWanted);
                    EXPECT_TRUE(box.getMinY() > boardBox.getMinY() && box.getMaxY() < boardBox.getMaxY());
                    named.push_back({tag, box});
                    if (box.intersectsRect(screen)) ++shownCount;
                }
                // A pair at full size needs no excuse; what follows asks a smaller one for its
                // reason.
                if (name->getFontSize() == 40) continue;
                // Smaller only where, at full size, it would clash with a neighbour or the edge.
                smaller.insert(word->getString());
                // Cells stand in two rows of five, 0 to 4 and 5 to 9. The outer cells of a row
                // have the board's edge on one side instead of a neighbour.
                const bool rowStart = j == 0 || j == 5, rowEnd = j == 4 || j == 9;
                const float reachLeft = fullWidth(name->getString()),
                            reachRight = fullWidth(word->getString());
                // The left neighbour's word runs from its own centre towards this cell, so it uses
                // up part of the pitch. With a pitch of 300 and a word 140 wide, this name would
                // have 160 left. The right side works the same with the next cell's name.
                const float roomLeft =
                    rowStart ? centre - boardBox.getMinX()
                             : Achieve::kCellPitch - fullWidth(cells[j - 1].second->getString());
                const float roomRight =
                    rowEnd ? boardBox.getMaxX() - centre
                           : Achieve::kCellPitch - fullWidth(cells[j + 1].first->getString());
                // One crowded side is enough to justify the smaller size, since the two halves
                // share it.
                EXPECT_TRUE(reachLeft > roomLeft - gapWanted || reachRight > roomRight - gapWanted);
            }
        }
        // Two rows of five cells with two labels each make 20. Without this, a page whose names
        // were all off the screen would still pass.
        EXPECT_GE(shownCount, 20) << "two rows of names on the screen";
        for (std::size_t m = 0; m < named.size(); ++m) {
            for (std::size_t n = m + 1; n < named.size(); ++n) {
                // The halves of one pair touch on purpose, so their gap of 0 is not a clash.
                if (named[m].cell == named[n].cell) continue;
                const eng::Rect& p = named[m].box;
                const eng::Rect& q = named[n].box;
                // The largest of the four signed distances is the gap: two boxes are apart if they
                // are so in either direction, and it is negative only when they overlap in both.
                // For boxes in one row spanning x 0 to 100 and 130 to 200 it is 30.
                const float gap = std::max({q.getMinX() - p.getMaxX(), p.getMinX() - q.getMaxX(),
                                            q.getMinY() - p.getMaxY(), p.getMinY() - q.getMaxY()});
                EXPECT_GE(gap, gapWanted) << named[m].cell << " and " << named[n].cell;
            }
        }
    }
    // These two words are known to need the smaller size, so the test also proves that shrinking
    // takes place at all.
    EXPECT_EQ(smaller.count("strawberry"), 1u);
    EXPECT_EQ(smaller.count("watermelon"), 1u);
    for (const std::string& word : smaller) std::printf("set smaller: %s\n", word.c_str());
}

TEST_F(AlbumTest, OpensOnTheSetTheChildCameFromAndGoesBackToItsObject) {
    struct Case {
        int level;
        float offset;
    };
    // Set 4 is at offset 0 and each earlier set lies 840 further down, except set 0: it stops at
    // -3330, the end of the scroll range, and not at -3360.
    for (const Case& c : {Case{0, -3330}, Case{1, -2520}, Case{2, -1680}, Case{3, -840}, Case{4, 0}}) {
        openAlbum(c.level, 7);
        EXPECT_FLOAT_EQ(container()->getPositionY(), c.offset) << c.level;
    }

    openAlbum(2, 7);
    // The album's own button returns to the object it was opened from, here (2, 7), while the Back
    // key further down leads to (0, 0).
    driver.tap(eng::Vec2(78, 992));
    driver.step(5);
    ASSERT_NE(layerOf<MemoryCard>(), nullptr);
    EXPECT_EQ(MemoryCard::currentLevel, 2);
    EXPECT_EQ(MemoryCard::currentNum, 7);

    openAlbum(2, 7);
    driver.pressBack();
    driver.step(2);
    ASSERT_NE(layerOf<MemoryCard>(), nullptr);
    EXPECT_EQ(MemoryCard::currentLevel, 0);
    EXPECT_EQ(MemoryCard::currentNum, 0);
}

TEST_F(AlbumTest, ATapOpensItsObjectButADragOfTenPixelsOrMoreOpensNothing) {
    openAlbum(2, 0);  // panel 3 in view
    // Cell 304 is object 4 of set 2. The two checks below make sure it is in view, since a touch
    // outside the visible part would prove nothing.
    eng::Vec2 cell = onScreen(3, 304);
    ASSERT_GT(cell.y, 0);
    ASSERT_LT(cell.y, 1058);

    driver.drag(cell, cell + eng::Vec2(0, 15), 5);
    driver.step(5);
    EXPECT_NE(layerOf<Achieve>(), nullptr);
    // The mark that a touch has moved must be cleared when the finger lifts, or the next tap would
    // be taken for a drag.
    EXPECT_FALSE(album->touchMoved);

    // The drag may have scrolled the list, so the cell's place is read afresh.
    cell = onScreen(3, 304);
    driver.touchDown(cell);
    driver.touchMove(cell + eng::Vec2(3, 0));
    // The finger ends 5 from where it began, under the limit of 10, so this still counts as a tap.
    driver.touchMove(cell + eng::Vec2(5, 0));
    driver.touchUp(cell + eng::Vec2(5, 0));
    driver.step(5);
    ASSERT_NE(layerOf<MemoryCard>(), nullptr);  // unsolved, and it opens all the same
    EXPECT_EQ(MemoryCard::currentLevel, 2);
    EXPECT_EQ(MemoryCard::currentNum, 4);
}

TEST_F(AlbumTest, ScrollingStaysWithinTheContentAndNeverSideways) {
    openAlbum(4, 0);
    EXPECT_FLOAT_EQ(container()->getPositionY(), 0);
    driver.drag(eng::Vec2(900, 400), eng::Vec2(1300, 900), 10);  // up and right: past the top
    // Gives the list time to settle back, should it have been pulled past its end.
    driver.step(60);
    EXPECT_FLOAT_EQ(container()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(container()->getPositionY(), 0);
    for (int i = 0; i < 4; ++i) {
        // Each pull also goes 200 to the left, yet the x position has to stay at 0.
        driver.drag(eng::Vec2(900, 900), eng::Vec2(700, 100), 8);
        driver.step(30);
    }
    EXPECT_FLOAT_EQ(container()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(container()->getPositionY(), -3330);
}

TEST_F(AlbumTest, ObjectsWithBrokenDataAreLeftOut) {
    useSearchPaths({fixtures("broken")});
    openAlbum(0, 0);
    eng::Node* first = panel(1);
    ASSERT_NE(first, nullptr);
    // Object 0 still reads properly, so the panel keeps its first cell while the nine others are
    // dropped.
    EXPECT_NE(first->getChildByTag(100), nullptr);
    for (int j = 1; j < 10; ++j) EXPECT_EQ(first->getChildByTag(100 + j), nullptr) << j;
    EXPECT_TRUE(driver.logContains("missing the array \"obj1\""));
    EXPECT_TRUE(driver.logContains("fewer than four entries"));
    // The damage stays within its own set: the next panel has its last cell.
    EXPECT_NE(panel(2)->getChildByTag(209), nullptr);
}

// Every object of every set solved by dragging its pieces and labels home,
// the way a child does it; the album then shows them all, with every trophy.
TEST_F(AlbumTest, EveryObjectCanBeSolvedByDraggingAndTheAlbumShowsIt) {
    for (int level = 0; level < 5; ++level) {
        for (int num = 0; num < 10; ++num) {
            SCOPED_TRACE(testing::Message() << "object (" << level << ", " << num << ")");
            openPlayable(level, num);
            ASSERT_FALSE(card->pieces.empty());
            // The topmost first, as a child clears a pile: nothing is left buried.
            std::vector<eng::Node*> movers(card->pieces.begin(), card->pieces.end());
            // A stable sort keeps pieces of equal z-order in the order they were added, so each
            // run drags them in the same sequence.
            std::stable_sort(movers.begin(), movers.end(), [](eng::Node* a, eng::Node* b) {
                return a->getLocalZOrder() > b->getLocalZOrder();
            });
            for (eng::Node* mover : movers) {
                int tag = mover->getTag();
                // Each piece has a target of its own kind: 1202 belongs on 1201 and 1204 on 1203,
                // while every other piece goes to 1101.
                int anchorTag = tag == 1202 ? 1201 : tag == 1204 ? 1203 : 1101;
                dragHome(mover, node(anchorTag)->getPosition());
                // After the last piece the snapped flags are already cleared, so checking them for
                // it would fail although it landed.
                if (card->solved) break;  // solving clears the flags
                EXPECT_EQ(snappedFlag(tag), 1) << tag;
            }
            EXPECT_TRUE(card->solved);
            // The stored flag is read only after a second, which gives the puzzle time to finish
            // its solved sequence.
            driver.stepSeconds(1.0);
            EXPECT_TRUE(driver.settingBool("round" + std::to_string(level) + std::to_string(num)));
        }
    }
    openAlbum(0, 0);
    for (int i = 1; i <= 5; ++i) {
        // With ten objects solved in every set, all three trophies of each panel show the earned
        // picture.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(shows(i, 10 * i + k, "thing_0" + std::to_string(i) + "01.png"));
    }
}
