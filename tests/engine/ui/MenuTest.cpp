/*
 * Drives menus with simulated touches and checks which item lights up, which callback runs and
 * which touches reach nodes underneath. Most gesture tests go through a fixture that puts items in
 * one shared menu on a running scene and records each activation's sender in order. Later tests
 * build items directly to check picture placement, padding arithmetic, image loading and the
 * refusal of plain nodes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/base/Base64.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"
#include "engine/ui/MenuItemSprite.h"
#include "support/TestDriver.h"

using eng::Menu;
using eng::MenuItem;
using eng::MenuItemImage;
using eng::MenuItemSprite;
using eng::Node;
using eng::Ref;
using eng::Size;
using eng::Vec2;

namespace {

// A bare node with only a content size is enough here, since the tests read size, position and
// visibility but never pixels.
Node* picture(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
    }

    // A 100 x 50 item centred at `centre`, in a menu whose origin is the screen origin.
    MenuItemSprite* addItem(const Vec2& centre, int z = 0) {
        // The menu is built on first use, so a test can drop it, null the pointer and get a new
        // one from the next call. Its z of 10 puts it above anything a test adds to the scene at
        // 0.
        if (!menu) {
            menu = Menu::create();
            // A new menu sits at the screen centre, (960, 540); without this reset the item
            // positions would not be screen coordinates and the taps would miss.
            menu->setPosition(Vec2::ZERO);
            scene->addChild(menu, 10);
        }
        auto* item = MenuItemSprite::create(picture(100, 50), picture(100, 50), picture(100, 50),
                                            [this](Ref* sender) { activated.push_back(sender); });
        item->setPosition(centre);
        menu->addChild(item, z);
        return item;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    eng::testing::TestDriver driver;
    eng::Scene* scene = nullptr;
    Menu* menu = nullptr;
    std::vector<Ref*> activated;
};

TEST_F(MenuTest, PressShowsSelectedPictureAndReleaseInsideActivates) {
    MenuItemSprite* item = addItem({400, 300});
    EXPECT_EQ(item->getContentSize(), Size(100, 50));

    // Off centre but inside: the item centred at (400, 300) covers x 350..450 and y 275..325.
    driver.touchDown({420, 310});
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(activated.empty());

    driver.touchUp({420, 310});
    // The assertion ends the test when nothing was recorded, so the index below never reads an
    // empty vector.
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], item);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
}

TEST_F(MenuTest, GesturesActivateOnlyWhenReleasedOnThePressedItem) {
    struct Case {
        const char* name;
        // Points are in screen coordinates against an item spanning (350, 275) to (450, 325), so x
        // 600 is outside and (350, 275) is exactly its corner.
        std::vector<Vec2> path;  // down, moves..., up
        bool disableItem;
        bool disableMenu;
        std::size_t activations;
    } cases[] = {
        {"tap inside", {{400, 300}, {400, 300}}, false, false, 1},
        {"slide off and release outside", {{400, 300}, {600, 300}, {600, 300}}, false, false, 0},
        {"slide off and back", {{400, 300}, {600, 300}, {410, 290}, {410, 290}}, false, false, 1},
        {"begin outside, release inside", {{600, 300}, {400, 300}, {400, 300}}, false, false, 0},
        {"edge of the item counts", {{350, 275}, {350, 275}}, false, false, 1},
        {"disabled item", {{400, 300}, {400, 300}}, true, false, 0},
        {"disabled menu", {{400, 300}, {400, 300}}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activated.clear();
        MenuItemSprite* item = addItem({400, 300});
        item->setEnabled(!c.disableItem);
        // Must follow addItem, which is what creates the menu for this case.
        menu->setEnabled(!c.disableMenu);
        driver.touchDown(c.path.front());
        // Sends only the points between the first and last: a two-point path makes no moves, a
        // four-point path makes two.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) driver.touchMove(c.path[i]);
        driver.touchUp(c.path.back());
        driver.step();
        EXPECT_EQ(activated.size(), c.activations);
        EXPECT_FALSE(item->isSelected());
        if (c.disableItem) {
            EXPECT_TRUE(item->getDisabledImage()->isVisible());
            EXPECT_FALSE(item->getNormalImage()->isVisible());
        }
        // Each case needs its own menu; otherwise a disabled state or an earlier item at the same
        // spot would carry over into the next one.
        menu->removeFromParent();
        menu = nullptr;
    }
}

TEST_F(MenuTest, SlidingFromOneItemToAnotherSelectsTheOther) {
    MenuItemSprite* left = addItem({400, 300});
    // Covers x 470..570, leaving a gap of 20 after the left item's edge at 450, so x 520 can only
    // hit this one.
    MenuItemSprite* right = addItem({520, 300});
    driver.touchDown({400, 300});
    driver.touchMove({520, 300});
    EXPECT_FALSE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    driver.touchUp({520, 300});
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], right);
}

TEST_F(MenuTest, TopmostItemWinsAndClaimedTouchesAreSwallowed) {
    // A full-screen listener under the menu hears only touches the menu leaves alone.
    Node* below = Node::create();
    scene->addChild(below, 0);
    int heardBelow = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heardBelow](eng::Touch*, eng::Event*) {
        ++heardBelow;
        // Returning true claims the touch, as a real control would; the counter therefore goes up
        // once for each touch that gets past the menu.
        return true;
    };
    driver.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);

    MenuItemSprite* under = addItem({400, 300}, 0);
    MenuItemSprite* over = addItem({450, 300}, 1);  // overlaps x 400..450
    // x 420 lies in both items, so the higher z has to decide.
    driver.tap({420, 300});
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], over);
    EXPECT_EQ(heardBelow, 0);

    // x 360 lies only in the lower item, since the upper one starts at 400.
    driver.tap({360, 300});
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[1], under);

    driver.tap({1000, 900});  // no item there
    // Still 1 after three taps, which also shows that the tap on the lower item was swallowed.
    EXPECT_EQ(heardBelow, 1);
    EXPECT_EQ(activated.size(), 2u);

    // Invisible items (or a hidden menu) take nothing.
    menu->setVisible(false);
    // The same point activated an item earlier, so only the menu's visibility has changed.
    driver.tap({420, 300});
    EXPECT_EQ(activated.size(), 2u);
    EXPECT_EQ(heardBelow, 2);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    MenuItemSprite* item = addItem({400, 300});
    // Replaces the recording callback from addItem. The menu is detached while its own touch is
    // still being handled, so menu and item have to survive until the callback returns.
    item->setCallback([this](Ref* sender) {
        activated.push_back(sender);
        menu->removeFromParent();
    });
    driver.tap({400, 300});
    EXPECT_EQ(activated.size(), 1u);
    driver.step(2);
    // The second tap lands where the item was; the count staying at 1 shows the detached menu no
    // longer hears touches.
    driver.tap({400, 300});
    EXPECT_EQ(activated.size(), 1u);
}

class Page : public Ref {
public:
    void onButton(Ref* sender) { senders.push_back(sender); }
    std::vector<Ref*> senders;
};

TEST_F(MenuTest, TargetAndSelectorCallbacks) {
    // The item is given this object's address, so it must still be alive when the tap fires.
    Page page;
    auto* item =
        MenuItemSprite::create(picture(80, 80), picture(80, 80), &page, menu_selector(Page::onButton));
    ASSERT_NE(item, nullptr);
    item->setPosition({300, 300});
    Menu* own = Menu::createWithItem(item);
    own->setPosition(Vec2::ZERO);
    scene->addChild(own);
    driver.tap({300, 300});
    ASSERT_EQ(page.senders.size(), 1u);
    EXPECT_EQ(page.senders[0], item);
}

TEST_F(MenuTest, PicturesAreCentredAndScaledPicturesSizeTheItem) {
    Node* normal = picture(200, 100);
    normal->setScale(0.5f);
    Node* pressed = picture(200, 100);
    pressed->setScale(0.45f);  // the "pressed: same picture at 0.9" idiom
    auto* item = MenuItemSprite::create(normal, pressed);
    // The item takes the scaled size of the normal picture, 200 x 100 at 0.5, and the pressed
    // picture is then centred at half of that, (50, 25).
    EXPECT_EQ(item->getContentSize(), Size(100, 50));
    EXPECT_EQ(pressed->getPosition(), Vec2(50, 25));
    EXPECT_EQ(pressed->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    // No selected picture: the normal one stays up while pressed.
    auto* plain = MenuItemSprite::create(picture(10, 10), nullptr);
    // Called directly, with no touch and no menu, because only the picture switching matters here.
    plain->selected();
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
}

TEST_F(MenuTest, AlignItemsWithPadding) {
    auto* a = MenuItemSprite::create(picture(100, 100), nullptr);
    auto* b = MenuItemSprite::create(picture(40, 25), nullptr);
    b->setScale(2.0f);  // 80 x 50 on screen
    auto* c = MenuItemSprite::create(picture(100, 100), nullptr);
    Menu* m = Menu::create({a, b, c});
    ASSERT_NE(m, nullptr);
    // A fresh menu sits at the centre of the screen.
    EXPECT_EQ(m->getPosition(), Vec2(960, 540));

    // Heights 100 + 50 + 100 plus two gaps of 10 make 270, so the column starts at 135 and the
    // first centre is 135 - 50 = 85. Using the unscaled height of 25 would give 72.5.
    m->alignItemsVerticallyWithPadding(10);
    EXPECT_EQ(a->getPosition(), Vec2(0, 85));
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(c->getPosition(), Vec2(0, -85));

    // Widths 100 + 80 + 100 plus two gaps of 20 make 320, so the row starts at -160 and the first
    // centre is -110. The y values left by the vertical layout must return to 0.
    m->alignItemsHorizontallyWithPadding(20);
    EXPECT_EQ(a->getPosition(), Vec2(-110, 0));
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(c->getPosition(), Vec2(110, 0));
}

TEST_F(MenuTest, ImageItemsLoadTheirPicturesAndNeedTheNormalOne) {
    // A 1 x 1 PNG written where the item can find it.
    std::vector<unsigned char> png;
    ASSERT_TRUE(eng::Base64::decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", png));
    // The process id keeps test processes running at the same time from sharing a file.
    std::string file = ::testing::TempDir() + "netui-menu-" + std::to_string(::getpid()) + ".png";
    {
        // The inner scope closes the stream, flushing the bytes to disk before the item loads the
        // file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    MenuItemImage* item = MenuItemImage::create(file, file, "no/such/disabled.png", nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(1, 1));
    EXPECT_NE(dynamic_cast<eng::Sprite*>(item->getSelectedImage()), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);  // missing: the state just has no picture
    // With no disabled picture to switch to, the normal one has to stay visible.
    item->setEnabled(false);
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    std::remove(file.c_str());

    // Drops anything logged while loading the missing disabled picture, so the error check below
    // can only be met by the failed creations that follow.
    driver.clearLog();
    EXPECT_EQ(MenuItemImage::create("no/such/picture.png", "no/such/pressed.png"), nullptr);
    EXPECT_EQ(MenuItemImage::create("", ""), nullptr);
    EXPECT_FALSE(driver.errorLines().empty());
}

// Only menu items can live in a menu; other nodes are refused and logged.
TEST_F(MenuTest, RefusesNonItems) {
    Menu* m = Menu::create();
    m->addChild(Node::create());
    // Checked straight after addChild with no frame stepped, so the refusal has to happen in that
    // call.
    EXPECT_EQ(m->getChildrenCount(), 0u);
}

}  // namespace
