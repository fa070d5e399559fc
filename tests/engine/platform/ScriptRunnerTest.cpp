/*
 * Plays small text scripts against a director with a null view and checks what the scene receives
 * and in which frame. The fixture's listeners append to one shared list, stamping entries with the
 * director's frame count, and its loop advances script and director together until the script
 * finishes, the director ends or a cap is hit. Because time is counted in frames, the expectations
 * are frame numbers rather than wall-clock durations. Refused scripts are checked through a
 * captured log, and the command-line options are parsed separately, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/ScriptRunner.h"

using namespace eng;

namespace {

// One input event as the scene got it: frame is the director's total at delivery, and at stays a
// default Vec2 for keys, which have no position.
struct Seen {
    std::string what;
    uint64_t frame;
    Vec2 at;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director* d = Director::getInstance();
        d->setOpenGLView(NullGLView::create());
        Scene* scene = Scene::create();
        d->runWithScene(scene);
        auto* touch = EventListenerTouchOneByOne::create();
        // The comma operator records first and then yields true, the bool by which the listener
        // claims the touch.
        touch->onTouchBegan = [this](Touch* t, Event*) { return record("began", t->getLocation()), true; };
        touch->onTouchMoved = [this](Touch* t, Event*) { record("moved", t->getLocation()); };
        touch->onTouchEnded = [this](Touch* t, Event*) { record("ended", t->getLocation()); };
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, scene);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode k, Event*) {
            if (k == EventKeyboard::KeyCode::KEY_BACK) record("back", Vec2());
        };
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
        // A frame has already passed when a test begins, so tests read getTotalFrames for their
        // start instead of assuming zero.
        d->step();
    }
    void TearDown() override {
        Director::destroyInstance();
        AutoreleasePool::getInstance().clear();
    }
    void record(const std::string& what, const Vec2& at) {
        seen.push_back({what, Director::getInstance()->getTotalFrames(), at});
    }
    // The host loop: input, step, shots.
    int run(ScriptRunner& script, int maxFrames = 1000) {
        // The cap turns a script that never finishes into failed expectations instead of a hang; a
        // quit line leaves through isEnded.
        int frames = 0;
        Director* d = Director::getInstance();
        while (!script.isFinished() && !d->isEnded() && frames < maxFrames) {
            // The script is fed the nominal interval, not measured time, so a wait lasts the same
            // number of frames on a slow machine.
            script.beforeFrame(float(d->getAnimationInterval()));
            d->step();
            script.afterFrame();
            ++frames;
        }
        return frames;
    }
    std::vector<Seen> seen;
};

}  // namespace

TEST_F(ScriptRunnerTest, PlaysTapsDragsKeysAndWaitsOnTheFrameClock) {
    ScriptRunner script;
    ASSERT_TRUE(
        script.loadString("# a visit\n\nwait 1\ntap 100 200\ndrag 0 0 300 600 0.05\nkey back\nquit\n"));
    // The text has seven lines, but the comment and the blank one are not counted.
    EXPECT_EQ(script.getLineCount(), 5u);
    const uint64_t start = Director::getInstance()->getTotalFrames();
    run(script);
    EXPECT_TRUE(Director::getInstance()->isEnded());
    // Guards the fixed indexes below. A full run gives eight entries: two for the tap, five for
    // the drag and one for the key.
    ASSERT_GE(seen.size(), 7u);
    EXPECT_EQ(seen[0].what, "began");
    EXPECT_EQ(seen[0].at, Vec2(100, 200));
    EXPECT_EQ(seen[0].frame - start, 60u);  // one second of frames
    EXPECT_EQ(seen[1].what, "ended");
    // A tap spans two frames: down in one, up in the next.
    EXPECT_EQ(seen[1].frame, seen[0].frame + 1);
    EXPECT_EQ(seen[2].what, "began");
    EXPECT_EQ(seen[2].at, Vec2(0, 0));
    // 0.05 s = 3 frames of moves, the last one at the end point, then up there.
    std::vector<Vec2> moves;
    // Entries 0 and 1 are the tap and 2 is the drag's start, so moves begin at 3; i ends on the
    // first entry that is not a move.
    std::size_t i = 3;
    for (; i < seen.size() && seen[i].what == "moved"; ++i) moves.push_back(seen[i].at);
    ASSERT_EQ(moves.size(), 3u);
    // One of three frames is a third of the way: 300 / 3 and 600 / 3. The end point is held to a
    // tighter tolerance.
    EXPECT_TRUE(moves[0].fuzzyEquals(Vec2(100, 200), 0.5f));
    EXPECT_TRUE(moves[2].fuzzyEquals(Vec2(300, 600), 0.01f));
    ASSERT_LT(i + 1, seen.size());
    EXPECT_EQ(seen[i].what, "ended");
    EXPECT_EQ(seen[i + 1].what, "back");
}

TEST_F(ScriptRunnerTest, HostLinesAndShots) {
    ScriptRunner script;
    std::vector<std::string> answers;
    script.addCommand("answer", [&](const std::vector<std::string>& args, bool run, std::string& error) {
        // The size is tested first, so args[0] is never read from an empty list.
        if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) {
            error = "answer yes|no";
            return false;
        }
        // A call with run false only checks the arguments; recording there too would put extra
        // entries in answers.
        if (run) answers.push_back(args[0]);
        return true;
    });
    int requested = 0;
    std::vector<std::string> shots;
    script.setShotHandlers([&] { ++requested; },
                           [&](const std::string& path) {
                               shots.push_back(path);
                               return true;
                           });
    ASSERT_TRUE(script.loadString("answer yes\nshot a.png\nanswer no\n"));
    run(script);
    EXPECT_EQ(answers, (std::vector<std::string>{"yes", "no"}));
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(shots, (std::vector<std::string>{"a.png"}));
    EXPECT_FALSE(script.hasFailed());
}

// A host line that waits for its dialog: it runs in the first frame that finds
// the dialog up, or after its time without one (the line then says so itself).
TEST_F(ScriptRunnerTest, WaitingHostLinesRunWhenReadyOrAfterTheirTime) {
    ScriptRunner script;
    Director* d = Director::getInstance();
    // Zero means no dialog; otherwise it is the first frame in which the ready predicate below
    // holds.
    uint64_t readyFrom = 0;
    std::vector<std::pair<std::string, uint64_t>> ran;
    script.addCommand(
        "answer",
        [&](const std::vector<std::string>& args, bool run, std::string&) {
            if (run) ran.emplace_back(args.empty() ? "" : args[0], d->getTotalFrames());
            return true;
        },
        [&] { return readyFrom != 0 && d->getTotalFrames() >= readyFrom; }, 0.5f);
    ASSERT_TRUE(script.loadString("answer first\ntap 5 5\nanswer second\n"));
    const uint64_t start = d->getTotalFrames();
    readyFrom = start + 10;
    // The frames seen run from start to start + 11: the first answer and the tap's press fall in
    // start + 10, the release in start + 11. Stopping here leaves the second answer still to run.
    for (int frame = 0; frame < 12; ++frame) {
        script.beforeFrame(float(d->getAnimationInterval()));
        d->step();
    }
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].first, "first");
    EXPECT_EQ(ran[0].second, start + 10) << "not before the dialog is up, and at once when it is";
    // The next line waited for it and followed at once.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].what, "began");
    EXPECT_EQ(seen[0].frame, ran[0].second);
    // This must precede run: with the old value the predicate would still hold and the second
    // answer would go at once instead of timing out.
    readyFrom = 0;  // the second dialog never comes
    run(script);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1].first, "second");
    // The limit of 0.5 s is 30 frames at 60 per second, plus 2 for the tap, so 30 to 34 frames
    // pass.
    EXPECT_NEAR(double(ran[1].second - ran[0].second), 2 + 30, 2) << "a tap, then half a second of frames";
    EXPECT_TRUE(script.isFinished());
}

TEST_F(ScriptRunnerTest, BadLinesAreRefusedWithTheirLineNumber) {
    // Pairs a script with the position its message must carry. Blank lines count here, unlike in
    // getLineCount, so the third line after two empty ones reports :3:.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"wait\n", ":1:"},         {"wait -1\n", ":1:"},
        {"tap 1\n", ":1:"},        {"wait 1\ntap x 2\n", ":2:"},
        {"drag 1 2 3 4\n", ":1:"}, {"key home\n", ":1:"},
        {"shot a.bmp\n", ":1:"},   {"quit now\n", ":1:"},
        {"\n\nfly 1 2\n", ":3:"},  {"answer maybe\n", ":1:"},  // unknown without a host command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::vector<std::string> lines;
        setLogEcho(false);
        setLogSink([&](const std::string& line) { lines.push_back(line); });
        ScriptRunner script;
        EXPECT_FALSE(script.loadString(c.first, "visit.txt"));
        // The sink refers to this iteration's lines, so it is removed before they go out of scope,
        // and before the ASSERT below, which could leave the test early.
        setLogSink(nullptr);
        setLogEcho(true);
        EXPECT_TRUE(script.hasFailed());
        // Nothing is kept from a refused script, not even the valid wait ahead of the bad tap.
        EXPECT_EQ(script.getLineCount(), 0u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("visit.txt" + c.second), std::string::npos) << lines[0];
    }
}

TEST(DesktopOptions, ParsesTheCommandLine) {
    // For rows with ok false the remaining values are fillers, since the loop skips them; frames
    // is -1 when the option is not given.
    struct Case {
        std::vector<const char*> args;
        bool ok;
        DesktopOptions::Backend backend;
        int width, height;
        long long frames;
    };
    using B = DesktopOptions::Backend;
    const std::vector<Case> cases = {
        {{"tuppo"}, true, B::Window, 1280, 720, -1},
        {{"tuppo", "--window", "800x600"}, true, B::Window, 800, 600, -1},
        {{"tuppo", "--headless", "--window", "1920x1080", "--frames", "30"},
         true,
         B::Headless,
         1920,
         1080,
         30},
        {{"tuppo", "--window", "640x360", "--null-render"}, true, B::Null, 640, 360, -1},
        {{"tuppo", "--window", "800"}, false, B::Window, 0, 0, 0},
        {{"tuppo", "--window", "8x8"}, false, B::Window, 0, 0, 0},
        {{"tuppo", "--frames", "-3"}, false, B::Window, 0, 0, 0},
        {{"tuppo", "--script"}, false, B::Window, 0, 0, 0},
        {{"tuppo", "--fullscreen"}, false, B::Window, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh options for each row, so defaults are tested and nothing carries over from the row
        // before.
        DesktopOptions o;
        std::string error;
        const bool ok = DesktopOptions::parse(int(c.args.size()), c.args.data(), o, error);
        // args[0] is the program name, so the first option labels a failure; the bare command line
        // has none.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.backend, c.backend);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.frames, c.frames);
    }
    DesktopOptions o;
    std::string error;
    // Read before parsing, so that the true below can only come from the flag.
    EXPECT_FALSE(o.pngTextures);
    const char* args[] = {"tuppo",    "--assets", "/a",         "--data-dir",    "/d",
                          "--script", "s.txt",    "--no-vsync", "--png-textures"};
    // The 9 is the number of entries in args, program name included, and must change with the
    // array.
    ASSERT_TRUE(DesktopOptions::parse(9, args, o, error));
    EXPECT_EQ(o.assetsDir, "/a");
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.scriptFile, "s.txt");
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.pngTextures);
}
