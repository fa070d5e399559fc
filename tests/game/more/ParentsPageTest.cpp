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
    static eng::Label* text(ToParents* page) {
        for (eng::Node* child : view(page)->getContainer()->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) return label;
        return nullptr;
    }

    GameApp app;
};

TEST_F(ParentsPageTest, TheTextHasTwentyThreeLinesInThreeBlocks) {
    std::vector<std::string> lines;
    std::string all = ToParents::kText;
    ASSERT_EQ(all.back(), '\n');
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0].rfind("《", 0), 0u);
    EXPECT_EQ(lines[1], "射击闯关认知学英文，妈妈再也不用担心宝宝玩游戏！");
    EXPECT_EQ(lines[2], "玩中学");
    EXPECT_EQ(lines[3], ">>>情境学习：模拟自然场景，认知更准确；");
    EXPECT_EQ(lines[4], ">>>射击闯关：将英文学习与认知，结合游戏反复练习；");
    EXPECT_EQ(lines[5], ">>>趣味涂鸦和拼图：涂涂画画实现益智启蒙。");
    EXPECT_EQ(lines[12], "欢迎联系我们，提出宝贵建议，共同为孩子设计更优秀的产品！");
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].empty(), i == 6 || i == 13) << i;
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
    const float P = paper->getContentSize().height * paper->getScaleY();
    const float F = footer->getContentSize().height;
    EXPECT_NEAR(P, label->getContentSize().height + 100, 0.01);
    EXPECT_EQ(page->getLowestPosition(),
              997 - static_cast<int>(std::floor(P)) - static_cast<int>(std::floor(F)));
    EXPECT_FLOAT_EQ(scroll->getContainer()->getPositionY(), page->getLowestPosition());

    // The first line starts just below the frame and inside the view.
    const float textTop = label->convertToWorldSpace(eng::Vec2(0, label->getContentSize().height)).y;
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
        for (int again = 0; again < 4; ++again) driver.drag(c.from, c.to, 10);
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
    driver.step();
    EXPECT_FLOAT_EQ(page->getChildByTag(ToParents::kHomeButtonTag)->getScale(), 1.0f);
    ASSERT_EQ(audio->callsOf("playEffect").size(), 1u);
    driver.stepSeconds(0.6);
    EXPECT_EQ(dynamic_cast<ToParents*>(driver.runningScene()->getChildren()[0]), nullptr);

    openPage();
    driver.pressBack();
    driver.step();
    EXPECT_EQ(dynamic_cast<ToParents*>(driver.runningScene()->getChildren()[0]), nullptr);
}

}  // namespace
