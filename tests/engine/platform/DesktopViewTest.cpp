/*
 * Checks the desktop window layer in two ways. The fixture opens a real view on SDL's offscreen
 * driver, hands it made-up SDL events, and compares a text log written by touch and key listeners,
 * or what the view's handlers recorded. The separate runner test plays a script without a window
 * and inspects the picture it saved. Both go through the shared Director, so each destroys it at
 * the end and the next test starts with a new one.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/platform/DesktopRunner.h"
#include "engine/platform/SDLGLView.h"
#include "engine/render/Image.h"

using namespace eng;

namespace {

// SDL's offscreen driver gives a real GLES2 context without a display.
class SDLGLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the view is created, because SDL picks its video driver when video is
        // initialised.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        view = SDLGLView::create("test", 640, 360, true, false);
        ASSERT_NE(view, nullptr);
        view->retain();
        // The design space is three times the window in both directions, so window coordinates
        // scale by 3.
        view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
        Director* d = Director::getInstance();
        d->setOpenGLView(view);
        Scene* scene = Scene::create();
        d->runWithScene(scene);
        auto* touches = EventListenerTouchAllAtOnce::create();
        touches->onTouchesBegan = [this](const std::vector<Touch*>& ts, Event*) {
            for (Touch* t : ts) log.push_back("began " + std::to_string(t->getID()) + " " + at(t));
        };
        touches->onTouchesEnded = [this](const std::vector<Touch*>& ts, Event*) {
            for (Touch* t : ts) log.push_back("ended " + std::to_string(t->getID()) + " " + at(t));
        };
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode k, Event*) {
            log.push_back(k == EventKeyboard::KeyCode::KEY_BACK ? "back" : "key");
        };
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
        // One frame before any event is sent, so the scene is already running when the tests
        // start.
        d->step();
    }
    void TearDown() override {
        Director::destroyInstance();
        // The view can be null here, since TearDown still runs after a failed assertion in SetUp.
        // The Director was given the view, so it is destroyed first.
        if (view) view->release();
        AutoreleasePool::getInstance().clear();
    }
    // Cuts the coordinates to whole numbers, so log entries compare as plain text.
    static std::string at(Touch* t) {
        return std::to_string(int(t->getLocation().x)) + "," + std::to_string(int(t->getLocation().y));
    }
    // Goes straight to the view's handler, bypassing SDL's event queue. Zeroing the event first
    // keeps the fields not set here from holding random values.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        view->handleEvent(e);
    }
    void key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        view->handleEvent(e);
    }
    void window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        view->handleEvent(e);
    }
    SDLGLView* view = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(SDLGLViewTest, MouseIsTouchZeroFingersAreMoreTouchesInDesignSpace) {
    mouse(SDL_MOUSEBUTTONDOWN, 0, 0);    // window top-left = design (0, 1080)
    // 320 * 3 = 960 across, and (360 - 180) * 3 = 540 up, since the design's y axis starts at the
    // bottom.
    mouse(SDL_MOUSEBUTTONUP, 320, 180);  // centre
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 4;
    // SDL gives finger positions as fractions of the window, so (1, 1) is the bottom right corner,
    // or (1920, 0) in design space.
    finger.tfinger.x = 1.0f;
    finger.tfinger.y = 1.0f;
    view->handleEvent(finger);
    // Finger 4 becomes touch 5: finger ids move up by one because the mouse holds touch 0.
    EXPECT_EQ(log, (std::vector<std::string>{"began 0 0,1080", "ended 0 960,540", "began 5 1920,0"}));
}

TEST_F(SDLGLViewTest, EscapeBackspaceAndAcBackAreTheBackKey) {
    // The letter a is the control: it must be logged as an ordinary key.
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK, SDLK_a}) key(k);
    EXPECT_EQ(log, (std::vector<std::string>{"back", "back", "back", "key"}));
}

TEST_F(SDLGLViewTest, FocusAndMinimiseSwitchBackgroundOnceAndCloseRunsTheHandler) {
    std::vector<bool> changes;
    view->setBackgroundHandler([&](bool background) { changes.push_back(background); });
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_MINIMIZED);  // already in the background
    window(SDL_WINDOWEVENT_RESTORED);
    // Three events but two calls: the handler hears changes of state, not each window event.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    int closes = 0;
    view->setCloseHandler([&] { ++closes; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    view->handleEvent(quit);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Director::getInstance()->isEnded());  // the handler decides
}

TEST(DesktopRunner, HeadlessScriptedRunWritesTheShot) {
    class App : public Application {
    public:
        bool applicationDidFinishLaunching() override {
            Scene* scene = Scene::create();
            // 960 wide, expected to cover the left half of the picture and leave the right half
            // without green.
            scene->addChild(LayerColor::create(Color4B(0, 200, 0, 255), 960, 1080));
            Director::getInstance()->runWithScene(scene);
            return true;
        }
    } app;
    const std::string dir = std::string(TUPPO_BINARY_DIR) + "/desktop-runner-test/";
    FileUtils::getInstance()->createDirectory(dir);
    FileUtils::getInstance()->writeStringToFile("wait 0.1\nshot " + dir + "shot.png\nwait 0.1\n",
                                                dir + "s.txt");
    DesktopOptions options;
    options.backend = DesktopOptions::Backend::Headless;
    options.width = 320;
    options.height = 180;
    options.scriptFile = dir + "s.txt";
    // Starts at a value other than success, so the 0 checked later must come from the run.
    int status = -1;
    long long frames = 0;
    {
        DesktopRunner runner(options);
        ASSERT_TRUE(runner.setUp());
        status = runner.run(app);
        frames = runner.getFramesRun();
        // Done inside the block so that the Director goes while the runner that set things up
        // still exists.
        Director::destroyInstance();
    }
    EXPECT_EQ(status, 0);
    // Two waits of 0.1 seconds are 12 frames at 60 a second; up to two more are allowed for the
    // script's own steps.
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 14);  // the script ended the run, not a frame budget
    Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir + "shot.png"));
    EXPECT_EQ(shot.getWidth(), 320);
    // Row 90 is the middle of the picture, and with four bytes per pixel index 1 is green. Columns
    // 10 and 300 lie well to either side of the layer's edge at column 160.
    const uint8_t* left = shot.getData() + (90 * 320 + 10) * 4;
    const uint8_t* right = shot.getData() + (90 * 320 + 300) * 4;
    EXPECT_EQ(left[1], 200);
    EXPECT_EQ(right[1], 0);
    FileUtils::getInstance()->removeDirectory(dir);
    FileUtils::destroyInstance();
}
