// What a child meets on the screen of the word game, read from the screen:
// node bounds in screen space, what is drawn over what, what is spelled.
// Every level, both word languages, a 16:9 and a 4:3 window.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/ScrollView.h"
#include "game/app/WordNames.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/BulletGUI.h"
#include "game/flygame/FlyGameGUI.h"
#include "game/flygame/WordsGUI.h"

namespace {

using eng::Node;
using eng::Rect;
using eng::Vec2;

// A node's content rectangle in screen (design) coordinates.
Rect screenBox(const Node* node) {
    const eng::Size size = node->getContentSize();
    const Vec2 corners[] = {Vec2(0, 0), Vec2(size.width, 0), Vec2(0, size.height),
                            Vec2(size.width, size.height)};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vec2& c : corners) {
        const Vec2 w = node->convertToWorldSpace(c);
        x0 = std::min(x0, w.x);
        y0 = std::min(y0, w.y);
        x1 = std::max(x1, w.x);
        y1 = std::max(y1, w.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

std::string str(const Rect& r) {
    return "[" + std::to_string(static_cast<int>(r.getMinX())) + "," +
           std::to_string(static_cast<int>(r.getMinY())) + " .. " +
           std::to_string(static_cast<int>(r.getMaxX())) + "," +
           std::to_string(static_cast<int>(r.getMaxY())) + "]";
}

// Drawn: visible all the way up and not faded out.
bool drawn(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return node->getOpacity() > 0;
}

const Rect kScreen(0, 0, 1920, 1080);

class ScreenTest : public flytest::FlyPlayTest {
protected:
    void setWindow(float width, float height) {
        eng::GLView* view = driver.director()->getOpenGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
    }

    // Waits for the next wave's word to be asked for.
    bool waitForWord() {
        return driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 60 * 12);
    }

    // What the HUD draws above the play: the board and every visible item on it.
    std::vector<Rect> hudBoxes() const {
        std::vector<Rect> boxes;
        for (Node* child : layer->gui->getChildren())
            if (drawn(child) && child->getContentSize().width > 0) boxes.push_back(screenBox(child));
        return boxes;
    }

    Rect boardBox() const { return screenBox(layer->gui->getChildByTag(1)); }

    // Kills the right target with as many hits as it has points, like shells landing.
    Enemy* killRightTarget() {
        Enemy* right = rightTarget();
        if (!right) return nullptr;
        right->retain();
        while (!right->isDying()) {
            right->hited(HitKind::Normal);
            driver.step(6);
        }
        right->autorelease();
        return right;
    }
};

// --- the words shown ---

TEST(WordNamesTest, EveryWordIsShownAsTheRecordingSpeaksIt) {
    // The generator speaks each word's English recording from the same text it
    // writes as the puzzle's English label: that label is what the child hears.
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    int words = 0;
    for (int level = 1; level <= 5; ++level) {
        const eng::ValueMap data = eng::FileUtils::getInstance()->getValueMapFromFile(
            "flygame/flygamelevel" + std::to_string(level) + ".plist");
        const eng::ValueMap info = eng::FileUtils::getInstance()->getValueMapFromFile(
            "memorycard/image/c_objectinfo" + std::to_string(level - 1) + ".plist");
        const eng::ValueVector& enemys = data.at("enemys").asValueVector();
        ASSERT_GE(enemys.size(), 10u);
        for (int n = 0; n < 10; ++n) {
            const std::string key = enemys[n].asValueMap().at("name_en").asString();
            const eng::ValueVector& object = info.at("obj" + std::to_string(n)).asValueVector();
            std::string spoken;
            for (const eng::Value& entry : object) {
                const eng::ValueMap& m = entry.asValueMap();
                if (m.count("tag") && m.at("tag").asInt() == 1204) spoken = m.at("word").asString();
            }
            EXPECT_TRUE(WordNames::isKnown(key)) << key;
            EXPECT_EQ(WordNames::shown(key), spoken) << "level " << level << " word " << key;
            EXPECT_TRUE(std::all_of(spoken.begin(), spoken.end(), [](char c) {
                return c >= 'a' && c <= 'z';
            })) << spoken;
            ++words;
        }
    }
    EXPECT_EQ(words, 50);
    EXPECT_EQ(WordNames::shown("crocdile"), "crocodile");
    EXPECT_EQ(WordNames::shown("kangroo"), "kangaroo");
}

// Every word met: the word album names each with its real spelling, and no
// word's names run into the next word's.
TEST_F(ScreenTest, TheWordAlbumNamesEveryWordReadablyAndSpeltRight) {
    for (int level = 0; level < 5; ++level)
        for (int n = 0; n < 10; ++n)
            eng::UserDefault::getInstance()->setBoolForKey(
                ("round1" + std::to_string(level) + std::to_string(n)).c_str(), true);
    ASSERT_NE(startLevel(1), nullptr);
    layer->tryGotoChengjiu();
    driver.step(3);
    Achieve1* album = nullptr;
    for (Node* child : driver.runningScene()->getChildren())
        if (auto* a = dynamic_cast<Achieve1*>(child)) album = a;
    ASSERT_NE(album, nullptr);
    for (int k = 1; k <= 5; ++k) {
        Node* page = album->scrollView->getContainer()->getChildByTag(k);
        ASSERT_NE(page, nullptr);
        // The two labels of a word: "name:" ending where the English word begins.
        std::vector<std::pair<std::string, Rect>> words;
        std::vector<eng::Label*> names;
        for (Node* child : page->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) names.push_back(label);
        ASSERT_EQ(names.size(), 20u) << "page " << k;
        for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
            eng::Label* english = names[i]->getAnchorPoint().x == 0 ? names[i] : names[i + 1];
            eng::Label* chinese = english == names[i] ? names[i + 1] : names[i];
            // A key spelt otherwise ("crocdile") would be shown as its real spelling.
            EXPECT_EQ(WordNames::shown(english->getString()), english->getString())
                << "the album shows a key";
            words.push_back({english->getString(), screenBox(chinese).unionWithRect(screenBox(english))});
        }
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t j = i + 1; j < words.size(); ++j)
                EXPECT_FALSE(overlap(words[i].second, words[j].second))
                    << "page " << k << ": " << words[i].first << " " << str(words[i].second) << " runs into "
                    << words[j].first << " " << str(words[j].second);
    }
}

// --- a kill: the name at the centre and the spelled word ---

struct KillCase {
    int level;
    Language language;
    float width, height;
};

class KillTest : public ScreenTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, TheWholeNameIsShownBelowTheHudAndTheStripSpellsTheWholeWord) {
    const KillCase c = GetParam();
    setWindow(c.width, c.height);
    app.language = c.language;
    ASSERT_NE(startLevel(c.level), nullptr);
    const int waves = layer->model->waveCount;
    for (int wave = 1; wave <= waves; ++wave) {
        ASSERT_TRUE(waitForWord()) << "wave " << wave;
        const std::string key = layer->model->getRightName();
        Enemy* right = killRightTarget();
        ASSERT_NE(right, nullptr);
        right->retain();

        // The strip has every letter of the shown word, in order, within 1.5 s.
        driver.stepSeconds(1.5);
        std::vector<eng::Label*> letters;
        for (Node* child : layer->wordsStrip->getChildren())
            if (auto* l = dynamic_cast<eng::Label*>(child))
                if (l->getOpacity() > 0 && l->getString().size() == 1) letters.push_back(l);
        std::sort(letters.begin(), letters.end(),
                  [](eng::Label* a, eng::Label* b) { return a->getPositionX() < b->getPositionX(); });
        std::string spelled;
        for (eng::Label* l : letters) spelled += l->getString();
        EXPECT_EQ(spelled, WordNames::shown(key)) << "level " << c.level << " wave " << wave;

        // From the moment the name is shown until the target leaves, the name is
        // whole on screen and nothing of the HUD is drawn over it.
        auto* name = dynamic_cast<eng::Label*>(right->getChildByTag(10010));
        ASSERT_NE(name, nullptr);
        const std::string expected =
            c.language == Language::English ? WordNames::shown(key) : right->getNameCH();
        bool seen = false;
        for (int frame = 0; frame < 60 * 6 && right->getParent(); ++frame) {
            driver.step();
            if (name->getString().empty() || !drawn(name) || name->getOpacity() < 200) continue;
            seen = true;
            EXPECT_EQ(name->getString(), expected);
            const Rect box = screenBox(name);
            ASSERT_TRUE(inside(box, kScreen)) << key << " " << str(box);
            for (const Rect& hud : hudBoxes())
                ASSERT_FALSE(overlap(box, hud)) << key << " " << str(box) << " under the HUD " << str(hud);
        }
        EXPECT_TRUE(seen) << "the name of " << key << " is shown";
        right->release();
        ASSERT_TRUE(
            driver.stepUntil([&] { return layer->model->playState != PlayState::WaveCleared; }, 60 * 10) ||
            layer->model->levelWon);
        if (layer->model->levelWon) break;
    }
}

std::vector<KillCase> killCases() {
    std::vector<KillCase> cases;
    for (int level = 1; level <= 5; ++level)
        for (Language language : {Language::English, Language::Chinese}) {
            cases.push_back({level, language, 1920, 1080});
            cases.push_back({level, language, 1440, 1080});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryLevelLanguageAndWindow, KillTest, ::testing::ValuesIn(killCases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return "level" + std::to_string(info.param.level) +
                                    (info.param.language == Language::Chinese ? "_chinese_" : "_english_") +
                                    (info.param.width > 1500 ? "16x9" : "4x3");
                         });

// --- the wave: every target whole in the play area; the hit-point bar ---

class WaveTest : public ScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(WaveTest, EveryTargetIsWholeInThePlayAreaWhenItsWordIsAskedFor) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    for (int wave = 1; wave <= 4; ++wave) {
        flytest::fixedNow() += 7;
        ASSERT_TRUE(waitForWord());
        const Rect board = boardBox();
        const Rect play(0, 0, 1920, board.getMinY());
        // While the word is asked for and afterwards, as the bubbles bob.
        for (int frame = 0; frame < 60 * 6; frame += 5) {
            for (Enemy* target : layer->targets) {
                const Rect box = screenBox(target);
                EXPECT_TRUE(inside(box, play))
                    << "wave " << wave << " frame " << frame << " target " << target->getNameEN() << " "
                    << str(box) << " play " << str(play);
            }
            driver.step(5);
        }
        killRightTarget();
        ASSERT_TRUE(
            driver.stepUntil([&] { return layer->model->playState == PlayState::NextWaveComing; }, 60 * 10));
    }
}

TEST_P(WaveTest, TheHitPointBarSitsInItsOwnBubbleAndGoesForGoodWithTheLastHit) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    for (int wave = 1; wave <= 3; ++wave) {
        ASSERT_TRUE(waitForWord());
        Enemy* right = rightTarget();
        ASSERT_NE(right, nullptr);
        right->retain();
        while (right->getHp() > 1) {
            right->hited(HitKind::Normal);
            driver.step(3);
        }
        // The bar, its frame and its number: all inside the target's own bubble,
        // and inside no other target's bubble.
        // (The bar's parts are the target's small children: not its picture, bubble or name.)
        std::vector<Node*> barParts;
        for (Node* part : right->getChildren())
            if (part->getTag() != 10010 && part->getLocalZOrder() != 0 && part->getContentSize().height < 70)
                barParts.push_back(part);
        ASSERT_EQ(barParts.size(), 3u) << "bar, frame and number";
        for (Node* part : barParts) {
            if (right->getFullHp() > 1) {
                EXPECT_TRUE(drawn(part)) << "the bar shows after a hit";
            }
            EXPECT_TRUE(inside(screenBox(part), screenBox(right)))
                << str(screenBox(part)) << " not in " << str(screenBox(right));
            for (Enemy* other : layer->targets) {
                if (other == right) continue;
                EXPECT_FALSE(overlap(screenBox(part), screenBox(other)))
                    << "the bar of " << right->getNameEN() << " lies on " << other->getNameEN();
            }
        }
        right->hited(HitKind::Normal);
        ASSERT_TRUE(right->isDying());
        // Never again on screen while the target flies, is named and leaves.
        for (int frame = 0; frame < 60 * 9 && right->getParent(); ++frame) {
            driver.step();
            for (Node* part : barParts)
                ASSERT_FALSE(drawn(part)) << "frame " << frame << " a bar part is drawn after the last hit";
        }
        right->release();
        ASSERT_TRUE(
            driver.stepUntil([&] { return layer->model->playState == PlayState::NextWaveComing; }, 60 * 10));
    }
}

// --- grading: what the child did ---

TEST_P(WaveTest, ShellsOnTheirWayWhenTheRightTargetBurstsAreNotHeldAgainstTheChild) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    int expected = 0;
    for (int wave = 1; wave <= 3; ++wave) {
        ASSERT_TRUE(waitForWord());
        Enemy* right = rightTarget();
        ASSERT_NE(right, nullptr);
        right->retain();
        const int before = layer->model->getLevelButtle();
        int wrongShells = 0;
        if (wave == 2) {
            // A wrong tap first: its shells bounce off and count.
            Enemy* wrong = nullptr;
            for (Enemy* t : layer->targets)
                if (t != right && !wrong && !t->getBoundingBox().containsPoint(right->getPosition()))
                    wrong = t;
            ASSERT_NE(wrong, nullptr);
            driver.touchDown(wrong->getPosition());
            driver.stepSeconds(0.65);
            driver.touchUp(wrong->getPosition());
            wrongShells = layer->model->getLevelButtle() - before;
            EXPECT_GE(wrongShells, 1);
            driver.step(30);
        }
        // The finger stays on the right target until it bursts: the vehicle keeps
        // firing, so more shells are on their way when it does.
        driver.touchDown(right->getPosition());
        ASSERT_TRUE(driver.stepUntil([&] { return right->isDying(); }, 60 * 20));
        driver.touchUp(right->getPosition());
        driver.stepSeconds(4);
        expected += right->getFullHp() + wrongShells;
        EXPECT_EQ(layer->model->getLevelButtle(), expected)
            << "wave " << wave << ": every shell that hit the word, plus the wrong ones";
        right->release();
        ASSERT_TRUE(
            driver.stepUntil([&] { return layer->model->playState == PlayState::NextWaveComing; }, 60 * 10));
    }
}

// --- HUD and vehicle: tappable widgets apart, texts on screen, one tap one widget ---

struct Widget {
    std::string name;
    Rect box;
};

// The screen boxes of every tappable widget at rest. The album button swings:
// its box is the union over a whole swing.
std::vector<Widget> tappables(gametest::GamePageTest&, FlyGameLayer* layer,
                              eng::testing::TestDriver& driver) {
    FlyGameGUI* gui = layer->gui;
    Node* albumArea = gui->getChildByTag(FlyGameGUI::kAlbum)->getChildByTag(FlyGameGUI::kTouchArea);
    Rect album = screenBox(albumArea);
    for (int frame = 0; frame < 130; ++frame) {
        driver.step();
        album = album.unionWithRect(screenBox(albumArea));
    }
    AirShip* ship = layer->vehicle;
    const Rect r = ship->getRect();
    const Vec2 lo = ship->convertToWorldSpaceAR(r.origin);
    const Vec2 hi = ship->convertToWorldSpaceAR(Vec2(r.getMaxX(), r.getMaxY()));
    return {
        {"home button",
         screenBox(gui->getChildByTag(FlyGameGUI::kHome)->getChildByTag(FlyGameGUI::kTouchArea))},
        {"album button", album},
        {"language switch",
         screenBox(gui->getChildByTag(FlyGameGUI::kLanguage)->getChildByTag(FlyGameGUI::kLanguageArea))},
        {"coin board", screenBox(gui->getChildByTag(FlyGameGUI::kCoinBoard))},
        {"guided-shell button", screenBox(gui->getChildByTag(FlyGameGUI::kGuided))},
        {"vehicle",
         Rect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y))},
        {"shell icon", screenBox(ship->shellSwitcher->shellIcon)},
        {"shell counter", screenBox(ship->shellSwitcher->shellCount)},
    };
}

// The shell switcher rides on the vehicle and takes the taps on itself first.
bool ridesOn(const Widget& a, const Widget& b) {
    auto part = [](const Widget& w) { return w.name == "shell icon" || w.name == "shell counter"; };
    return (part(a) && b.name == "vehicle") || (part(b) && a.name == "vehicle");
}

class HudTapTest : public ScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(HudTapTest, NoTwoTappableWidgetsOverlapAndNoHudTextLeavesTheScreen) {
    app.totalGuidedBullet = 100;
    ASSERT_NE(startLevel(GetParam()), nullptr);
    ASSERT_TRUE(waitForWord());
    const std::vector<Widget> widgets = tappables(*this, layer, driver);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            if (ridesOn(widgets[i], widgets[j])) continue;
            EXPECT_FALSE(overlap(widgets[i].box, widgets[j].box))
                << widgets[i].name << " " << str(widgets[i].box) << " overlaps " << widgets[j].name << " "
                << str(widgets[j].box);
        }
    }
    // Every text of the HUD and of the vehicle: the coin count, the guided count
    // (three digits), the shell counter.
    layer->gui->changeGuidedBullet();
    std::vector<eng::Label*> texts{layer->gui->coinLabel, layer->gui->guidedLabel,
                                   layer->vehicle->shellSwitcher->shellCount};
    app.addTotalScore(99999 - app.totalScore);
    layer->gui->addScoreUI(app.totalScore);
    for (eng::Label* text : texts) {
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(inside(screenBox(text), kScreen))
            << "\"" << text->getString() << "\" " << str(screenBox(text));
    }
}

TEST_P(HudTapTest, ATapGoesToExactlyOneWidget) {
    app.totalGuidedBullet = 100;
    ASSERT_NE(startLevel(GetParam()), nullptr);
    ASSERT_TRUE(waitForWord());
    layer->model->rightIndex = 99;  // nothing bursts while we tap about
    const std::vector<Widget> widgets = tappables(*this, layer, driver);
    AirShip* ship = layer->vehicle;
    // A point of each widget that lies in no other widget (the vehicle's point
    // off its shell switcher).
    auto pointOf = [&](const std::string& name) {
        const Widget* w = nullptr;
        for (const Widget& x : widgets)
            if (x.name == name) w = &x;
        for (float fy = 0.5f; fy > 0.05f; fy -= 0.05f)
            for (float fx = 0.5f; fx > 0.05f; fx -= 0.05f) {
                const Vec2 p(w->box.getMinX() + fx * w->box.size.width,
                             w->box.getMinY() + fy * w->box.size.height);
                bool alone = kScreen.containsPoint(p);
                for (const Widget& x : widgets)
                    if (&x != w && x.box.containsPoint(p) && !(ridesOn(*w, x) && x.name == "vehicle"))
                        alone = false;
                if (alone) return p;
            }
        ADD_FAILURE() << "no free point on " << name;
        return w->box.origin;
    };

    // The guided-shell button, 25 times: it loads the vehicle, and never also
    // switches the shell colour or grabs the vehicle.
    const int colour = app.getButtleType();
    const Vec2 rocket = pointOf("guided-shell button");
    for (int i = 0; i < 25; ++i) {
        driver.touchDown(rocket);
        EXPECT_FALSE(ship->hasState(AIRSHIP_STATE_HOLD)) << "tap " << i << " also took the vehicle";
        driver.touchUp(rocket);
        driver.step(2);
        EXPECT_TRUE(ship->guidedLoaded) << "tap " << i;
    }
    EXPECT_EQ(app.getButtleType(), colour) << "the rocket switched the shell colour";
    ship->guidedLoaded = false;

    // The shell icon and the counter: one colour step per tap, nothing else.
    for (const char* part : {"shell icon", "shell counter"}) {
        const int before = app.getButtleType();
        const int guided = app.totalGuidedBullet;
        driver.tap(pointOf(part));
        driver.step(2);
        EXPECT_EQ(app.getButtleType(), before % 8 + 1) << part;
        EXPECT_EQ(app.totalGuidedBullet, guided) << part;
        EXPECT_FALSE(ship->guidedLoaded) << part;
    }

    // The vehicle itself: held, no colour change.
    const int before = app.getButtleType();
    const Vec2 body = pointOf("vehicle");
    driver.touchDown(body);
    EXPECT_TRUE(ship->hasState(AIRSHIP_STATE_HOLD));
    driver.touchUp(body);
    driver.step(2);
    EXPECT_EQ(app.getButtleType(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, HudTapTest, ::testing::Values(1, 2, 3, 4, 5));

// --- the scrolling landscape: no jump at a wrap ---

struct Seen {
    const eng::Texture2D* texture;
    Vec2 centre;
    Rect box;
};

// Every drawn picture of a strip pair that reaches the screen.
std::vector<Seen> onScreen(Node* a, Node* b) {
    std::vector<Seen> seen;
    std::function<void(Node*)> walk = [&](Node* node) {
        if (!node->isVisible()) return;
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        if (sprite && sprite->getTexture() && drawn(node)) {
            const Rect box = screenBox(node);
            if (overlap(box, kScreen))
                seen.push_back({sprite->getTexture(), Vec2(box.getMidX(), box.getMidY()), box});
        }
        for (Node* child : node->getChildren()) walk(child);
    };
    walk(a);
    walk(b);
    return seen;
}

// Every picture seen in one frame is seen in the other, moved by the strip's step.
int unmatched(const std::vector<Seen>& from, const std::vector<Seen>& to, float dx, std::string* what) {
    int missing = 0;
    for (const Seen& s : from) {
        // Pictures just touching the edge are left out: a swaying one's box
        // changes its width from frame to frame.
        const Rect moved(s.box.origin.x + dx, s.box.origin.y, s.box.size.width, s.box.size.height);
        if (!overlap(moved, Rect(4, 0, 1920 - 8, 1080))) continue;
        const Vec2 expected = s.centre + Vec2(dx, 0);
        const bool found = std::any_of(to.begin(), to.end(), [&](const Seen& t) {
            return t.texture == s.texture && t.centre.distance(expected) < 3.0f;
        });
        if (!found) {
            ++missing;
            if (what->empty()) {
                *what = str(s.box) + " moved by " + std::to_string(dx) + "; the other frame has";
                for (const Seen& t : to)
                    if (t.texture == s.texture) *what += " " + str(t.box);
            }
        }
    }
    return missing;
}

class SceneryWrapTest : public ScreenTest, public ::testing::WithParamInterface<int> {
protected:
    // Steps `frames` frames and checks every strip pair frame to frame.
    void watch(int frames) {
        std::vector<std::pair<Node*, Node*>> pairs;
        for (int tag = 100; tag <= 112; ++tag) {
            Node* a = layer->getChildByTag(tag);
            Node* b = layer->getChildByTag(tag + 1);
            // Pairs are (100,101), (102,103) ... and for the sky's clouds (111,112).
            if (a && b && (GetParam() == 5 ? (tag % 2 == 0 || tag == 111) && tag != 112 : tag % 2 == 0) &&
                !(GetParam() == 5 && tag == 110))
                pairs.push_back({a, b});
        }
        ASSERT_FALSE(pairs.empty());
        std::vector<std::vector<Seen>> last;
        std::vector<float> lastX;
        for (auto& p : pairs) {
            last.push_back(onScreen(p.first, p.second));
            lastX.push_back(p.first->convertToWorldSpaceAR(Vec2::ZERO).x);
        }
        for (int frame = 0; frame < frames; ++frame) {
            driver.step();
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const float x = pairs[i].first->convertToWorldSpaceAR(Vec2::ZERO).x;
                float dx = x - lastX[i];
                if (dx < -960) dx += 1920;  // the wrap: both copies jumped back one width
                std::vector<Seen> now = onScreen(pairs[i].first, pairs[i].second);
                std::string what;
                const int gone = unmatched(last[i], now, dx, &what);
                const int popped = unmatched(now, last[i], -dx, &what);
                ASSERT_EQ(gone + popped, 0)
                    << "strip " << pairs[i].first->getTag() << " frame " << frame << ": a picture jumped "
                    << what << " (copies at " << pairs[i].first->getPositionX() << ", "
                    << pairs[i].second->getPositionX() << ")";
                last[i] = std::move(now);
                lastX[i] = x;
            }
        }
    }
};

TEST_P(SceneryWrapTest, EveryDecoratedStripWrapsWithoutAVisibleJump) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    ASSERT_TRUE(waitForWord());
    layer->model->rightIndex = 99;  // the wave lasts
    watch(60 * 65);
}

TEST_P(SceneryWrapTest, AlsoWhileTheVehicleIsDraggedLeft) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    ASSERT_TRUE(waitForWord());
    layer->model->rightIndex = 99;
    AirShip* ship = layer->vehicle;
    const Vec2 from = ship->getPosition();
    const Vec2 to = from - Vec2(layer->driveSpan * 0.8f, 0);
    driver.touchDown(from);
    for (int i = 1; i <= 30; ++i) driver.touchMove(from + (to - from) * (static_cast<float>(i) / 30));
    watch(60 * 25);
    driver.touchUp(to);
    watch(60 * 5);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SceneryWrapTest, ::testing::Values(1, 2, 3, 4, 5));

INSTANTIATE_TEST_SUITE_P(EveryLevel, WaveTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
