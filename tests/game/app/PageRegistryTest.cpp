/*
 * Checks that navigation goes through the page and panel registry: an id leads to a factory, and
 * what the factory makes is what appears on the screen. The fixture copies the registered
 * factories before each case and puts them back afterwards, because the registry is shared by the
 * whole process. Cases swap in fake factories that record their arguments, move the app or the
 * home screen, step the driver a few frames and compare the record with the running scene. An
 * empty factory stands for a missing registration; then one log line and an unchanged scene are
 * expected.
 */
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "game/GamePages.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/app/Loading.h"
#include "game/app/PageRegistry.h"
#include "game/platform/share/ShareSettings.h"

namespace {

// SetUp and TearDown walk this list to save and restore, so a page that a case replaces must be
// listed here or the replacement stays in the registry for later tests.
const PageId kPages[] = {PageId::FlyGame,     PageId::Puzzle,   PageId::PuzzleAlbum,
                         PageId::DrawChooser, PageId::MoreApps, PageId::Parents};
// The same rule holds for panels: what is listed here is saved, restored and checked for
// registration.
const PanelId kPanels[] = {PanelId::DrawPriceDialog, PanelId::MoreAppsBoard};

// The board's date has passed.
std::time_t afterTheBoard() {
    // A fixed time makes the home screen's choice of board independent of the day the test runs.
    return 1600000000;
}

// The registry is the program's own: each case puts back what it replaced.
class PageRegistryTest : public gametest::GameTestEnv {
protected:
    // One record per factory call. The scene pointer is kept to compare identity with the running
    // scene and is not owned. The loading case also uses this type for its expected values, with a
    // null scene.
    struct Built {
        PageId page;
        int level, num;
        eng::Scene* scene;
    };

    // The copies must be taken before the test body runs, since the body overwrites entries in the
    // registry itself.
    void SetUp() override {
        GameTestEnv::SetUp();
        for (PageId page : kPages) _savedPages.emplace_back(page, pages()->pageFactory(page));
        for (PanelId panel : kPanels) _savedPanels.emplace_back(panel, pages()->panelFactory(panel));
    }

    // The fakes capture the fixture, and the panel fakes capture local vectors of a test body that
    // has already ended. Overwriting them here keeps a later test from calling a factory whose
    // captures are gone.
    void TearDown() override {
        for (auto& [page, factory] : _savedPages) pages()->addPage(page, factory);
        for (auto& [panel, factory] : _savedPanels) pages()->addPanel(panel, factory);
        // Takes away the fixed clock that the home screen case sets, so it does not carry over
        // into other tests of the process.
        HomeLayer::setClock(nullptr);
        GameTestEnv::TearDown();
    }

    static PageRegistry* pages() { return PageRegistry::getInstance(); }

    // Every page replaced by a plain scene that records what it was asked for.
    void fakeEveryPage() {
        for (PageId page : kPages) {
            // The page is captured by value because the loop variable is gone when the factory is
            // called; each fake thus reports the id it was registered under.
            pages()->addPage(page, [this, page](int level, int num) {
                eng::Scene* scene = eng::Scene::create();
                // The record is made before the scene is handed back, so a filled list shows that
                // the factory was called, not yet that its scene is running.
                built.push_back({page, level, num, scene});
                return scene;
            });
        }
    }

    // Launched with a plain page running.
    void launchOnAPage() {
        ASSERT_TRUE(driver.launch(app));
        // Starts from a known plain scene, so a later change of the running scene comes from the
        // navigation under test.
        driver.director()->runWithScene(eng::Scene::create());
        driver.step();
    }

    // Counts lines, not occurrences: a line that holds the text twice adds one. Cases clear the
    // log first to count a single action.
    std::size_t linesWith(const std::string& text) const {
        std::size_t count = 0;
        for (const std::string& line : driver.logLines())
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }

    // One file stands for the whole generated set; cases that need real assets skip themselves
    // when it is absent.
    bool assetsPresent() const {
        return std::filesystem::exists(std::string(TUPPO_ASSETS_DIR) + "/home/home.plist");
    }

    GameApp app;
    std::vector<Built> built;

private:
    std::vector<std::pair<PageId, PageRegistry::SceneFactory>> _savedPages;
    std::vector<std::pair<PanelId, PageRegistry::PanelFactory>> _savedPanels;
};

TEST_F(PageRegistryTest, TheGameRegistersEveryPageAndPanel) {
    for (PageId page : kPages) EXPECT_TRUE(pages()->hasPage(page)) << PageRegistry::nameOf(page);
    for (PanelId panel : kPanels) EXPECT_TRUE(pages()->hasPanel(panel)) << PageRegistry::nameOf(panel);
    // Registering again replaces, it does not add or lose anything.
    GamePages::registerAll();
    // A second registration must leave every id filled, which is also what lets TearDown simply
    // add the saved factories over the current ones.
    for (PageId page : kPages) EXPECT_TRUE(pages()->hasPage(page)) << PageRegistry::nameOf(page);
    // The share key is the analytics key, though each has its own source.
    EXPECT_EQ(ShareSettings::appKey(), GameApp::analyticsAppKey());
}

TEST_F(PageRegistryTest, NavigationShowsTheSceneOfTheRegisteredFactory) {
    launchOnAPage();
    fakeEveryPage();
    struct Case {
        const char* name;
        std::function<void()> move;
        PageId page;
        int level;
    };
    // The order matters: toResume takes no level and is expected to open level 3, the one
    // startFlyGame(3) left in the app just before it. The other pages are asked for with level 0.
    const Case cases[] = {
        {"startFlyGame(3)", [this] { app.startFlyGame(3); }, PageId::FlyGame, 3},
        {"toResume", [this] { app.toResume(); }, PageId::FlyGame, 3},
        {"gotoCards", [this] { app.gotoCards(); }, PageId::Puzzle, 0},
        {"toParent", [this] { app.toParent(); }, PageId::Parents, 0},
        {"toMoreGame", [this] { app.toMoreGame(); }, PageId::MoreApps, 0},
        {"toWenhao", [this] { app.toWenhao(); }, PageId::DrawChooser, 0},
    };
    for (const Case& c : cases) {
        // Emptied for each move, so a size of one below means exactly one factory call for this
        // move.
        built.clear();
        c.move();
        driver.step(2);
        ASSERT_EQ(built.size(), 1u) << c.name;
        EXPECT_EQ(built[0].page, c.page) << c.name;
        EXPECT_EQ(built[0].level, c.level) << c.name;
        EXPECT_EQ(built[0].num, 0) << c.name;
        // Comparing pointers proves that the scene made by the factory is the one shown, not
        // merely that a factory was asked.
        EXPECT_EQ(driver.runningScene(), built[0].scene) << c.name;
    }
}

TEST_F(PageRegistryTest, AnUnregisteredOrUnknownPageLogsOnceAndStays) {
    launchOnAPage();
    // An empty factory counts as no registration, so the same path is taken as for an id that was
    // never added.
    pages()->addPage(PageId::Parents, nullptr);
    pages()->addPage(PageId::FlyGame, nullptr);
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"toParent", [this] { app.toParent(); }},
        {"startFlyGame", [this] { app.startFlyGame(2); }},
        {"an unknown id", [this] { app.showPage(static_cast<PageId>(99)); }},
    };
    for (const auto& [name, move] : moves) {
        // Taken anew for each move, although a correct run stays on the same scene throughout.
        eng::Scene* before = driver.runningScene();
        driver.clearLog();
        move();
        driver.step(2);
        EXPECT_EQ(driver.runningScene(), before) << name;
        EXPECT_EQ(linesWith("registered"), 1u) << name;
        EXPECT_EQ(linesWith("staying on the current page"), 1u) << name;
    }
    // The level still counts as started: only its scene is missing.
    EXPECT_EQ(app.currentLevel, 2);
}

TEST_F(PageRegistryTest, TheLoadingSceneOpensThePuzzlePagesItIsAskedFor) {
    if (!assetsPresent()) GTEST_SKIP() << "the generated assets are missing";
    eng::FileUtils::getInstance()->setSearchPaths({TUPPO_ASSETS_DIR});
    launchOnAPage();
    fakeEveryPage();
    // The targets use different levels and numbers (3 and 7, then 2 and 1), so swapped or dropped
    // arguments would show.
    for (const Built& target :
         {Built{PageId::Puzzle, 3, 7, nullptr}, Built{PageId::PuzzleAlbum, 2, 1, nullptr}}) {
        built.clear();
        // The loading scene takes a tag instead of a page id: 1 leads to the puzzle and 2 to the
        // album. The first target thus becomes createScene(1, 3, 7) and must reach the puzzle
        // factory as level 3, num 7.
        const int tag = target.page == PageId::Puzzle ? 1 : 2;
        driver.director()->replaceScene(Loading::createScene(tag, target.level, target.num));
        // Decoding runs on real threads: allow a loaded machine its time.
        ASSERT_TRUE(driver.stepUntilWithin([&] { return !built.empty(); }, 60.0)) << tag;
        // The wait ends as soon as the factory has been called; these frames let the director make
        // the new scene the running one.
        driver.step(2);
        ASSERT_EQ(built.size(), 1u) << tag;
        EXPECT_EQ(built[0].page, target.page) << tag;
        EXPECT_EQ(built[0].level, target.level) << tag;
        EXPECT_EQ(built[0].num, target.num) << tag;
        EXPECT_EQ(driver.runningScene(), built[0].scene) << tag;
    }

    // Nothing registered for the album: one line, and the loading scene stays up.
    pages()->addPage(PageId::PuzzleAlbum, nullptr);
    eng::Scene* loading = Loading::createScene(2, 0, 0);
    driver.director()->replaceScene(loading);
    driver.clearLog();
    // With no factory nothing is ever added to the built list, so the log line is the sign that
    // loading has finished.
    ASSERT_TRUE(driver.stepUntilWithin([&] { return linesWith("registered") > 0; }, 60.0));
    // A loading scene that stays up keeps being updated; further frames would reveal a line
    // repeated on every update.
    driver.step(5);
    EXPECT_EQ(linesWith("registered"), 1u);
    EXPECT_EQ(driver.runningScene(), loading);
}

TEST_F(PageRegistryTest, TheHomeScreenShowsThePanelsOfTheRegisteredFactories) {
    if (!assetsPresent()) GTEST_SKIP() << "the generated assets are missing";
    eng::FileUtils::getInstance()->setSearchPaths({TUPPO_ASSETS_DIR});
    // Must be set before the home screen is opened below, as the board is expected together with
    // it.
    HomeLayer::setClock(&afterTheBoard);
    launchOnAPage();
    // Both lists grow in the same factory call, so asked[i] holds the arguments of made[i].
    std::vector<std::pair<int, int>> asked;
    std::vector<eng::Node*> made;
    for (PanelId panel : kPanels) {
        pages()->addPanel(panel, [&asked, &made](int first, int second) -> eng::Node* {
            eng::Layer* layer = eng::Layer::create();
            asked.emplace_back(first, second);
            made.push_back(layer);
            return layer;
        });
    }

    // The board comes with the home screen, over it.
    app.gotoHome();
    driver.step(2);
    // Only one panel so far: the price dialog must wait until the drawing page is asked for.
    ASSERT_EQ(made.size(), 1u);
    // The board's parent gives the home layer without searching the scene, and proves that the
    // board was attached to it.
    auto* home = dynamic_cast<HomeLayer*>(made[0]->getParent());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(made[0]->getLocalZOrder(), 100);

    // The locked drawing page asks its price dialog for the purse and the price.
    app.totalScore = 40;
    home->toWenhao();
    driver.step();
    ASSERT_EQ(made.size(), 2u);
    // The first number is the purse set above, 40, and the second the price, 100; 40 does not
    // cover it, so the page stays locked.
    EXPECT_EQ(asked[1], std::make_pair(40, 100));
    // Unlike the board, the dialog hangs on the scene and not on the home layer, and is found
    // there by its tag.
    EXPECT_EQ(made[1]->getParent(), driver.runningScene());
    EXPECT_EQ(driver.runningScene()->getChildByTag(HomeLayer::kDialogTag), made[1]);
    // Clears the tag for the last part, where finding no child under it must mean that no new
    // dialog was made. The pointer is not used after this.
    made[1]->removeFromParent();

    // Without one: a line, no dialog, the home screen stays.
    pages()->addPanel(PanelId::DrawPriceDialog, nullptr);
    eng::Scene* page = driver.runningScene();
    driver.clearLog();
    home->toWenhao();
    driver.step();
    EXPECT_EQ(linesWith("registered"), 1u);
    EXPECT_EQ(driver.runningScene(), page);
    EXPECT_EQ(page->getChildByTag(HomeLayer::kDialogTag), nullptr);
}

}  // namespace
