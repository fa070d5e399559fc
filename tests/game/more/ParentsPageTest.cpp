/*
 * Checks the parents' page in two halves. The first tests work on plain strings from ToParents,
 * covering the order of the blocks, the optional contact lines and the privacy statement, and need
 * no page on screen. The later ones open the page and measure how the text, its paper and the
 * footer fit the scroll view, how far dragging may move them, and how the page is left. The
 * container's y runs from getLowestPosition, where the page opens on the top of the text, up to 0,
 * where the footer is reached.
 */
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/more/PromoFixture.h"
#include "game/more/ToParents.h"

namespace {

class ParentsPageTest : public promotest::PromoTest {
protected:
    // The new scene runs only after a frame, so the step comes before the lookup. Returns null
    // when nothing is running or the first child is some other page.
    ToParents* openPage() {
        app.toParent();
        driver.step();
        eng::Scene* running = driver.runningScene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<ToParents*>(running->getChildren()[0]);
    }
    static eng::ScrollView* view(ToParents* page) {
        return dynamic_cast<eng::ScrollView*>(page->getChildByTag(ToParents::kScrollViewTag));
    }
    // Returns the first label in the scroll container. It relies on view() finding the scroll
    // view, which is why the opening test asserts the view before asking for the label.
    static eng::Label* text(ToParents* page) {
        for (eng::Node* child : view(page)->getContainer()->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) return label;
        return nullptr;
    }

    GameApp app;
};

// Blank lines are kept as empty strings, but the newline that ends the text adds no extra entry,
// so the indices below match the lines as shown.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ParentsPageTest, TheTextKeepsItsPitchAndItsBlocks) {
    // All three contact settings are filled in here. An empty one would drop its line and shift
    // every index after it.
    const std::string all = ToParents::textFor({"a@b.cn", "途宝启蒙", "123456"});
    ASSERT_EQ(all.back(), '\n');
    const std::vector<std::string> lines = linesOf(all);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // check.
    EXPECT_EQ(lines[0].rfind("《", 0), 0u);
    EXPECT_EQ(lines[1], "射击闯关认知学英文，妈妈再也不用担心宝宝玩游戏！");
    EXPECT_EQ(lines[2], "玩中学");
    EXPECT_EQ(lines[3], ">>>情境学习：模拟自然场景，认知更准确；");
    EXPECT_EQ(lines[4], ">>>射击闯关：将英文学习与认知，结合游戏反复练习；");
    EXPECT_EQ(lines[5], ">>>趣味涂鸦和拼图：涂涂画画实现益智启蒙。");
    EXPECT_EQ(lines[12], "欢迎联系我们，提出宝贵建议，共同为孩子设计更优秀的产品！");
    // Four blocks: pitch, contact, the maker, privacy.
    std::vector<std::size_t> empty;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].empty()) empty.push_back(i);
    EXPECT_THAT(empty, ::testing::ElementsAre(6u, 13u, 23u));
    EXPECT_EQ(lines[24], "隐私说明");
}

// A parent sees real contact lines or none: each setting makes its line, an empty one leaves it out.
TEST_F(ParentsPageTest, ContactLinesComeFromTheSettingsAndEmptyOnesAreLeftOut) {
    // Entries in shown must match a whole line, while those in absent are searched as fragments,
    // so even a heading left without its value is caught.
    struct Case {
        ToParents::Contact contact;
        std::vector<std::string> shown;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {{"hello@tuppo.cn", "途宝启蒙", "908123"},
         {"联系邮箱：hello@tuppo.cn", "公众号：途宝启蒙", "家长交流群：908123"},
         {}},
        {{"", "", ""}, {}, {"联系邮箱", "公众号", "家长交流群"}},
        {{"", "途宝启蒙", ""}, {"公众号：途宝启蒙"}, {"联系邮箱", "家长交流群"}},
    };
    for (const Case& c : cases) {
        const std::string text = ToParents::textFor(c.contact);
        const std::vector<std::string> lines = linesOf(text);
        for (const std::string& line : c.shown) EXPECT_TRUE(hasLine(lines, line)) << line;
        for (const char* word : c.absent) EXPECT_EQ(text.find(word), std::string::npos) << word;
        EXPECT_EQ(text.find("发布时填写"), std::string::npos);
        EXPECT_EQ(text.find("example.org"), std::string::npos);
    }
    // This build's own text has no placeholder either (its settings are empty by default).
    EXPECT_EQ(ToParents::pageText().find("发布时填写"), std::string::npos);
    EXPECT_EQ(ToParents::pageText().find("example"), std::string::npos);
}

TEST_F(ParentsPageTest, ThePrivacyStatementIsWrittenFromTheListOfRequests) {
    const std::string text = ToParents::pageText();
    const std::size_t privacy = text.find("隐私说明\n");
    ASSERT_NE(privacy, std::string::npos);
    // Goes through the same list the page is meant to disclose, so a request added there without
    // its sentence in the text fails here. The search starts at the privacy heading, so a match in
    // an earlier block does not count.
    for (const ToParents::OutboundRequest& request : ToParents::outboundRequests())
        EXPECT_NE(text.find(request.stated, privacy), std::string::npos) << request.stated;
    for (const char* claim : {"使用统计只记在本机", "照片和画作只存在本机", "除此以外游戏不连网"})
        EXPECT_NE(text.find(claim, privacy), std::string::npos) << claim;
}

TEST_F(ParentsPageTest, OpensOnTheTopOfTheTextRightUnderTheFrame) {
    ToParents* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_THAT(analytics.namesOf("event"), ::testing::ElementsAre("parent"));

    eng::ScrollView* scroll = view(page);
    ASSERT_NE(scroll, nullptr);
    auto* paper = dynamic_cast<eng::Sprite*>(scroll->getContainer()->getChildByTag(ToParents::kPaperTag));
    auto* footer = dynamic_cast<eng::Sprite*>(scroll->getContainer()->getChildByTag(ToParents::kFooterTag));
    eng::Label* label = text(page);
    ASSERT_TRUE(paper && footer && label);
    // The paper is stretched to fit the text, so its height counts with the scale applied; the
    // footer is measured unscaled.
    const float P = paper->getContentSize().height * paper->getScaleY();
    const float F = footer->getContentSize().height;
    EXPECT_NEAR(P, label->getContentSize().height + 100, 0.01);
    // Each height is rounded down on its own before the subtraction. With P = 1500.7 and F = 100.6
    // the result is 997 - 1500 - 100 = -603, while rounding the sum once would give -604.
    EXPECT_EQ(page->getLowestPosition(),
              997 - static_cast<int>(std::floor(P)) - static_cast<int>(std::floor(F)));
    EXPECT_FLOAT_EQ(scroll->getContainer()->getPositionY(), page->getLowestPosition());

    // The first line starts just below the frame and inside the view.
    const float textTop = label->convertToWorldSpace(eng::Vec2(0, label->getContentSize().height)).y;
    // The frame is 123 high and centred at 1019, so its lower edge is at 957.5 and the text must
    // start between 897.5 and 957.5.
    const float frameBottom = 1019 - 123 * 0.5f;
    EXPECT_LT(textTop, frameBottom);
    EXPECT_GT(textTop, frameBottom - 60);
    EXPECT_LE(textTop, scroll->getViewSize().height);
}

TEST_F(ParentsPageTest, DraggingPastEitherEndStopsAtTheClamp) {
    ToParents* page = openPage();
    ASSERT_NE(page, nullptr);
    eng::Node* container = view(page)->getContainer();
    const float lowest = static_cast<float>(page->getLowestPosition());
    // Without a real distance between the two ends, the drags below would prove little about the
    // clamps.
    ASSERT_LT(lowest, -200);

    struct Case {
        eng::Vec2 from, to;
        float expected;
    };
    // Pushing the text up past the footer, then pulling it down past its top, some sideways too.
    const Case cases[] = {{{900, 300}, {700, 900}, 0},
                          {{900, 900}, {900, 100}, lowest},
                          {{900, 100}, {1200, 900}, 0},
                          {{900, 800}, {600, 200}, lowest}};
    int round = 0;
    for (const Case& c : cases) {
        // Four drags add up to more than one can cover: the first case moves the finger 4 * 600 =
        // 2400 upwards.
        for (int again = 0; again < 4; ++again) driver.drag(c.from, c.to, 10);
        // Checked on every frame of the settling time and not just at its end, so a brief
        // overshoot or sideways drift fails too.
        for (int frame = 0; frame < 120; ++frame) {
            driver.step();
            ASSERT_GE(container->getPositionY(), lowest) << round;
            ASSERT_LE(container->getPositionY(), 0) << round;
            ASSERT_FLOAT_EQ(container->getPositionX(), 0) << round;
        }
        EXPECT_FLOAT_EQ(container->getPositionY(), c.expected) << round;
        ++round;
    }
}

TEST_F(ParentsPageTest, HomeButtonAndBackLeadHome) {
    ToParents* page = openPage();
    ASSERT_NE(page, nullptr);
    driver.touchDown(eng::Vec2(106, 1025));
    EXPECT_FLOAT_EQ(page->getChildByTag(ToParents::kHomeButtonTag)->getScale(), 0.8f);
    driver.touchUp(eng::Vec2(106, 1025));
    // The release restores the button's size within a frame, while the page is left only after the
    // longer wait below.
    driver.step();
    EXPECT_FLOAT_EQ(page->getChildByTag(ToParents::kHomeButtonTag)->getScale(), 1.0f);
    ASSERT_EQ(audio->callsOf("playEffect").size(), 1u);
    driver.stepSeconds(0.6);
    EXPECT_EQ(dynamic_cast<ToParents*>(driver.runningScene()->getChildren()[0]), nullptr);

    // The first half left for home, so the page is opened afresh to try the back key.
    openPage();
    driver.pressBack();
    driver.step();
    EXPECT_EQ(dynamic_cast<ToParents*>(driver.runningScene()->getChildren()[0]), nullptr);
}

}  // namespace
