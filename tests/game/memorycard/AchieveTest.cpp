#include <algorithm>

#include "engine/base/UserDefault.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/memorycard/PuzzleFixture.h"

using puzzletest::PuzzleTest;

namespace {

class AlbumTest : public PuzzleTest {
protected:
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
        for (eng::Node* child : container()->getChildren())
            if (child->getChildByTag(100 * i) || child->getChildByTag(10 * i)) return child;
        return nullptr;
    }

    bool shows(int panelIndex, int tag, const std::string& frame) const {
        auto* sprite = dynamic_cast<eng::Sprite*>(panel(panelIndex)->getChildByTag(tag));
        return sprite &&
               sprite->isFrameDisplayed(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }

    // Labels under a cell: the two whose position is the cell's minus (0, 180).
    std::vector<eng::Label*> labelsOf(int panelIndex, int cellTag) const {
        eng::Node* cell = panel(panelIndex)->getChildByTag(cellTag);
        std::vector<eng::Label*> found;
        for (eng::Node* child : panel(panelIndex)->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child))
                if (label->getPosition() == cell->getPosition() - eng::Vec2(0, 180)) found.push_back(label);
        return found;
    }

    eng::Vec2 onScreen(int panelIndex, int cellTag) const {
        eng::Node* cell = panel(panelIndex)->getChildByTag(cellTag);
        return cell->getParent()->convertToWorldSpace(cell->getPosition());
    }

    Achieve* album = nullptr;
};

}  // namespace

TEST_F(AlbumTest, FreshAlbumShowsLockedCellsNoNamesAndNoTrophies) {
    openAlbum(0, 0);
    EXPECT_TRUE(eng::UserDefault::getInstance()->hasKey("inFirst"));
    EXPECT_FALSE(driver.settingBool("inFirst", true));
    for (int i = 1; i <= 5; ++i) {
        eng::ValueVector first = MemoryCard::readObjectEntries(i - 1, 0);
        std::string word = first[1].asValueMap().at("word").asString();
        EXPECT_TRUE(shows(i, 100 * i, word + "2.png")) << i;
        for (eng::Label* label : labelsOf(i, 100 * i)) EXPECT_FALSE(label->isVisible());
        for (int k = 0; k < 3; ++k) {
            char frame[32];
            std::snprintf(frame, sizeof frame, "thing_0%d02.png", i);
            EXPECT_TRUE(shows(i, 10 * i + k, frame)) << i << " " << k;
        }
        for (int j = 0; j < 10; ++j) {
            eng::Node* cell = panel(i)->getChildByTag(100 * i + j);
            ASSERT_NE(cell, nullptr);
            eng::Size size = cell->getContentSize();
            EXPECT_NEAR(std::max(size.width, size.height) * cell->getScale(), 200, 0.01);
        }
    }
}

TEST_F(AlbumTest, SolvedObjectsShowColourNamesAndEarnTrophiesAtOneSixAndTen) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int j = 0; j < 6; ++j) store->setBoolForKey(("round3" + std::to_string(j)).c_str(), true);
    store->setBoolForKey("round07", true);
    for (int j = 0; j < 10; ++j) store->setBoolForKey(("round4" + std::to_string(j)).c_str(), true);
    openAlbum(3, 0);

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
    EXPECT_EQ(labels[0]->getAnchorPoint(), eng::Vec2(1, 0.5f));
    EXPECT_EQ(labels[1]->getString(), word);
    EXPECT_EQ(labels[1]->getAnchorPoint(), eng::Vec2(0, 0.5f));
    for (eng::Label* label : labels) EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(
        shows(1, 106, MemoryCard::readObjectEntries(0, 6)[1].asValueMap().at("word").asString() + "2.png"));
}

TEST_F(AlbumTest, OpensOnTheSetTheChildCameFromAndGoesBackToItsObject) {
    struct Case {
        int level;
        float offset;
    };
    for (const Case& c : {Case{0, -3330}, Case{1, -2520}, Case{2, -1680}, Case{3, -840}, Case{4, 0}}) {
        openAlbum(c.level, 7);
        EXPECT_FLOAT_EQ(container()->getPositionY(), c.offset) << c.level;
    }

    openAlbum(2, 7);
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
    eng::Vec2 cell = onScreen(3, 304);
    ASSERT_GT(cell.y, 0);
    ASSERT_LT(cell.y, 1058);

    driver.drag(cell, cell + eng::Vec2(0, 15), 5);
    driver.step(5);
    EXPECT_NE(layerOf<Achieve>(), nullptr);
    EXPECT_FALSE(album->touchMoved);

    cell = onScreen(3, 304);
    driver.touchDown(cell);
    driver.touchMove(cell + eng::Vec2(3, 0));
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
    driver.step(60);
    EXPECT_FLOAT_EQ(container()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(container()->getPositionY(), 0);
    for (int i = 0; i < 4; ++i) {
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
    EXPECT_NE(first->getChildByTag(100), nullptr);
    for (int j = 1; j < 10; ++j) EXPECT_EQ(first->getChildByTag(100 + j), nullptr) << j;
    EXPECT_TRUE(driver.logContains("missing the array \"obj1\""));
    EXPECT_TRUE(driver.logContains("fewer than four entries"));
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
            std::stable_sort(movers.begin(), movers.end(), [](eng::Node* a, eng::Node* b) {
                return a->getLocalZOrder() > b->getLocalZOrder();
            });
            for (eng::Node* mover : movers) {
                int tag = mover->getTag();
                int anchorTag = tag == 1202 ? 1201 : tag == 1204 ? 1203 : 1101;
                dragHome(mover, node(anchorTag)->getPosition());
                if (card->solved) break;  // solving clears the flags
                EXPECT_EQ(snappedFlag(tag), 1) << tag;
            }
            EXPECT_TRUE(card->solved);
            driver.stepSeconds(1.0);
            EXPECT_TRUE(driver.settingBool("round" + std::to_string(level) + std::to_string(num)));
        }
    }
    openAlbum(0, 0);
    for (int i = 1; i <= 5; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(shows(i, 10 * i + k, "thing_0" + std::to_string(i) + "01.png"));
    }
}
