// The autoplay bot: the real game on headless GL, walked like a child walks
// it: launch, intro, loading, home, then every page the home screen leads to,
// a level won, the puzzle and its album, the drawing page bought with coins,
// the parents' page, the more-apps page, the exit dialog both ways and a
// restart that must find the progress again. Each page is photographed into
// the build directory (autoplay/<test>-NN-name.png) and must show a real picture;
// no page may log an error line.

#include "e2e/autoplay/AutoplayBot.h"

namespace {

using AutoplayTest = AutoplayBot;

TEST_F(AutoplayTest, EveryPageFromLaunchToExitAndBack) {
    GameApp& app = session->app();
    // Launch: the intro movie is asked for and nothing runs until it ends.
    ASSERT_TRUE(driver().launch(app));
    EXPECT_EQ(session->host().countOf("sendMSG_PlayVedio"), 1u);
    EXPECT_EQ(driver().runningScene(), nullptr) << "a scene ran before the intro movie ended";
    session->step();
    EXPECT_EQ(session->currentPage(), "Loading");
    session->step(10);
    shot("loading");
    ASSERT_TRUE(session->waitForHome()) << driver().dumpTree().substr(0, 600);
    session->step(60);
    shot("home");

    // Every level from its button: preview, first wave; level 1 is won to its result.
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_TRUE(reach("HomeLayer"));
        tapNode(home()->getChildByTag(level + 19));
        ASSERT_TRUE(reach("FlyGameScene", 60)) << "the level button did not start the level";
        auto* scene = dynamic_cast<FlyGameScene*>(driver().runningScene());
        FlyGameLayer* play = scene ? scene->getGameLayer() : nullptr;
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(app.currentLevel, level);
        session->step(120);
        shot("level" + std::to_string(level) + "-preview");
        for (int i = 0; i < 80 * 60 && play->model->playState != PlayState::WaveRunning; ++i) session->step();
        EXPECT_EQ(play->model->playState, PlayState::WaveRunning) << "the first wave never started";
        session->step(90);
        shot("level" + std::to_string(level) + "-wave");
        if (level == 1) {
            ASSERT_TRUE(winLevel(play)) << "level 1 was not won";
            ASSERT_TRUE(session->driver().stepUntil([&] { return layer<WinLayer>() != nullptr; }, 6 * 60));
            session->step(7 * 60);  // stars, reward, fireworks
            shot("level1-result");
            WinLayer* result = layer<WinLayer>();
            EXPECT_GT(ScoringSystem::getLevelStar(1), 0);
            tapNode(result->getChildByTag(WinLayer::kHomeTag));
            if (!reach("HomeLayer", 60)) backHome("the result layer");
        } else {
            backHome("level " + std::to_string(level));
        }
    }
    session->step(30);
    shot("home-after-level1");

    // The puzzle and its album.
    tapNode(home()->getChildByTag(HomeLayer::kPuzzleTag));
    if (reach("MemoryCard", 10 * 60)) {
        session->step(120);
        shot("puzzle");
        if (MemoryCard* cards = layer<MemoryCard>()) {
            tapNode(cards->getChildByTag(MemoryCard::kMedalHitTag));
            if (reach("Achieve", 10 * 60)) {
                session->step(60);
                shot("puzzle-album");
                driver().pressBack();
                reach("MemoryCard", 10 * 60);
            } else {
                ADD_FAILURE() << "the puzzle's medal did not open the album";
            }
        }
        backHome("the puzzle");
    } else {
        ADD_FAILURE() << "the puzzle button did not open the puzzle (on " << session->currentPage() << ")";
        backHome("the puzzle button");
    }

    // The drawing page: bought with coins from the price dialog, then colouring.
    if (app.totalScore < 100) app.totalScore = 150;
    const int coins = app.totalScore;
    tapNode(home()->getChildByTag(HomeLayer::kDrawTag));
    session->step(60);
    if (!app.checkDrawLimit()) {
        TostLayer* price = nullptr;
        if (eng::Scene* s = driver().runningScene())
            for (eng::Node* n : eng::testing::TestDriver::findAllByTag(s, HomeLayer::kDialogTag))
                if ((price = dynamic_cast<TostLayer*>(n))) break;
        if (!price) price = layer<TostLayer>();
        if (!price) {
            for (eng::Node* child : home()->getChildren())
                if ((price = dynamic_cast<TostLayer*>(child))) break;
        }
        ASSERT_NE(price, nullptr) << "no price dialog: " << driver().dumpTree().substr(0, 800);
        shot("draw-price-dialog");
        tapNode(price->buyItem);
    }
    if (reach("ChooseDraw", 120)) {
        EXPECT_TRUE(app.checkDrawLimit());
        EXPECT_EQ(app.totalScore, coins - 100);
        session->step(60);
        shot("draw-chooser");
        std::vector<eng::Node*> items =
            eng::testing::TestDriver::findAllByTag(layer<ChooseDraw>(), ChooseDraw::kColouringTag);
        if (!items.empty()) tapNode(items.back());
        if (reach("Draw", 120)) {
            session->step(60);
            // Strokes of colour across the picture. The brush paints a fixed step beside the finger,
            // so that the finger does not hide it.
            Draw* page = layer<Draw>();
            ASSERT_NE(page, nullptr);
            const std::size_t uncovered = page->coveragePoints.size();
            for (float y = 420; y <= 720; y += 50)
                driver().drag(eng::Vec2(650, y) - Draw::kPaintOffset, eng::Vec2(1300, y) - Draw::kPaintOffset,
                              20);
            session->step(30);
            EXPECT_LT(page->coveragePoints.size(), uncovered) << "the strokes covered nothing";
            shot("draw-colouring");
        } else {
            ADD_FAILURE() << "the chooser's colouring item did not open the drawing page";
        }
        backHome("the drawing page");
    } else {
        ADD_FAILURE() << "buying did not open the drawing chooser (on " << session->currentPage() << ")";
        if (session->currentPage() != "HomeLayer") backHome("the price dialog");
    }

    // The parents' page and the more-apps page.
    tapNode(home()->getChildByTag(HomeLayer::kParentsTag));
    if (reach("ToParents", 120)) {
        session->step(60);
        shot("parents");
        backHome("the parents' page");
    } else {
        ADD_FAILURE() << "the parents' button did not open the parents' page";
    }
    app.toMoreGame();
    if (reach("More", 120)) {
        session->step(120);
        shot("more-apps");
        backHome("the more-apps page");
    } else {
        ADD_FAILURE() << "toMoreGame did not open the more-apps page";
    }

    // The exit dialog: declined, the home stays; confirmed, the app saves and ends.
    ASSERT_TRUE(reach("HomeLayer"));
    const int stars = ScoringSystem::getLevelStar(1);
    const int purse = app.totalScore;
    session->setExitAnswer(e2e::GameSession::ExitAnswer::Cancel);
    driver().pressBack();
    session->step(30);
    EXPECT_EQ(session->exitDialogsShown(), 1u);
    EXPECT_FALSE(session->hasEnded());
    EXPECT_EQ(session->currentPage(), "HomeLayer");
    session->setExitAnswer(e2e::GameSession::ExitAnswer::Confirm);
    driver().pressBack();
    session->step(30);  // the question grows in, the grown-up taps yes
    EXPECT_TRUE(session->hasEnded()) << "the confirmed exit did not end the app";
    collectErrors();

    // The next launch finds the progress.
    ASSERT_TRUE(session->restart());
    GameApp& again = session->app();
    EXPECT_EQ(again.totalScore, purse);
    EXPECT_EQ(ScoringSystem::getLevelStar(1), stars);
    EXPECT_TRUE(again.checkDrawLimit()) << "the bought drawing page was forgotten";
    session->step(60);
    shot("home-after-restart");
    collectErrors();

    std::printf("autoplay: %d screenshots in %s (page, texture cache, process memory at the shot)\n", shots,
                shotDir.c_str());
    for (const std::string& v : visited) std::printf("  %s\n", v.c_str());
    // Loading, home, level, puzzle, album, chooser, colouring, parents, more-apps.
    EXPECT_GE(pagesChecked, 9) << "pages checked on their first frame";
    std::string lines;
    for (const std::string& e : errors) lines += "\n  " + e;
    EXPECT_TRUE(errors.empty()) << errors.size() << " error lines in the log:" << lines;
}

}  // namespace
