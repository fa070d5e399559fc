/*
 * Builds small particle plists, loads them with ParticleSystem::create and checks the parsed
 * settings, the refusal of bad input, the motion in both emitter modes and the positions that
 * reach the renderer. A test usually appends its own keys to a common template, writes the result
 * to a temporary directory and advances the system in steps of a sixtieth of a second, either
 * directly or through the Director. The random seed, the log sink and the Director are shared by
 * the whole process, so the fixture sets them up and puts them back around each test. A seeded
 * picture of two emitters closes the set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {
namespace {

// run() turns seconds into updates with a fixed 60 per second, so this step has to stay 1/60 for
// its durations to be true.
constexpr float kDt = 1.0f / 60.0f;

// A particle file in our format, as the asset tools write it.
std::string particlePlist(const std::string& extraKeys) {
    // The extra keys come last and may repeat a key of the template, for example a gravityy of 0
    // after the -100 here. Those tests depend on the loader letting the later value win. Several
    // expected numbers come from these defaults: 50 particles living 2 s, thrown straight up at
    // 100 against a gravity of 100.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>maxParticles</key><integer>50</integer>
<key>particleLifespan</key><real>2</real>
<key>angle</key><real>90</real>
<key>speed</key><real>100</real>
<key>gravityx</key><real>0</real>
<key>gravityy</key><real>-100</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.5</real>
<key>startColorBlue</key><real>0.25</real><key>startColorAlpha</key><real>1</real>
<key>finishColorRed</key><real>0</real><key>finishColorGreen</key><real>0</real>
<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>0</real>
<key>startParticleSize</key><real>40</real>
<key>finishParticleSize</key><real>-1</real>
<key>blendFuncSource</key><integer>770</integer>
<key>blendFuncDestination</key><integer>1</integer>
)" + extraKeys +
           "</dict></plist>\n";
}

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. The slash added below lets names be appended directly to dir.
        char pattern[] = "/tmp/particle-test-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
        setLogEcho(false);
        // A fixed start seed keeps the random part of a test the same whichever tests ran before
        // it.
        ParticleSystem::setGlobalSeed(7);
    }
    void TearDown() override {
        // The sink's lambda holds a pointer to this fixture, so it has to go before the fixture
        // does; a later log line would otherwise be pushed into a destroyed vector.
        setLogSink(nullptr);
        setLogEcho(true);
        Director::destroyInstance();
        // The tests do not release what create() gives them, so systems without a parent are left
        // to the pool.
        AutoreleasePool::getInstance().clear();
        FileUtils::getInstance()->removeDirectory(dir);
    }
    // Returns the full path so that the call can sit inside create(). Loops reuse one name, and
    // the new text then replaces the old.
    std::string write(const std::string& name, const std::string& text) {
        FileUtils::getInstance()->writeStringToFile(text, dir + name);
        return dir + name;
    }
    static void run(ParticleSystem* ps, float seconds) {
        // Rounding matters because the product may land just under a whole number: 1 - kDt seconds
        // must give 59 updates, where plain truncation could give 58.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0f)); ++i) ps->update(kDt);
    }
    std::string dir;
    std::vector<std::string> logLines;
};

TEST_F(ParticleSystemTest, ReadsTheParticleFormat) {
    ParticleSystem* ps = ParticleSystem::create(write("a.plist", particlePlist(R"(
<key>duration</key><real>1.5</real>
<key>emitterType</key><integer>0</integer>
<key>emissionRate</key><real>30</real>
<key>angleVariance</key><real>10</real>
<key>speedVariance</key><real>5</real>
<key>sourcePositionVariancex</key><real>400</real>
<key>sourcePositionVariancey</key><real>0</real>
<key>radialAcceleration</key><real>3</real><key>tangentialAcceleration</key><real>4</real>
<key>startParticleSizeVariance</key><real>2</real>
<key>rotationStart</key><real>45</real><key>rotationEnd</key><real>90</real>
)")));
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(ps->getDuration(), 1.5f);
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 30.0f);
    EXPECT_FLOAT_EQ(ps->getLife(), 2.0f);
    EXPECT_FLOAT_EQ(ps->getAngle(), 90.0f);
    EXPECT_FLOAT_EQ(ps->getAngleVar(), 10.0f);
    EXPECT_FLOAT_EQ(ps->getSpeedVar(), 5.0f);
    EXPECT_EQ(ps->getGravity(), Vec2(0, -100));
    EXPECT_EQ(ps->getPosVar(), Vec2(400, 0));
    EXPECT_FLOAT_EQ(ps->getRadialAccel(), 3.0f);
    EXPECT_FLOAT_EQ(ps->getTangentialAccel(), 4.0f);
    EXPECT_EQ(ps->getStartColor(), Color4F(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(ps->getEndColor(), Color4F(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(ps->getStartSizeVar(), 2.0f);
    // The template's finish size of -1 is a marker, not a size: such particles keep their start
    // size, as the ballistic test checks with 40.
    EXPECT_FLOAT_EQ(ps->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    EXPECT_FLOAT_EQ(ps->getStartSpin(), 45.0f);
    EXPECT_FLOAT_EQ(ps->getEndSpin(), 90.0f);
    // The template's factors 770 and 1 are OpenGL's GL_SRC_ALPHA and GL_ONE, the usual additive
    // pair.
    EXPECT_TRUE(ps->isBlendAdditive());
    EXPECT_TRUE(logLines.empty());

    // Without emissionRate the pool refills once per lifespan; without duration it runs for ever.
    ParticleSystem* defaults = ParticleSystem::create(write("b.plist", particlePlist("")));
    ASSERT_NE(defaults, nullptr);
    // 50 particles / 2 s of life = 25 per second, the rate at which births balance deaths in a
    // full pool.
    EXPECT_FLOAT_EQ(defaults->getEmissionRate(), 25.0f);
    EXPECT_FLOAT_EQ(defaults->getDuration(), ParticleSystem::DURATION_INFINITY);
}

TEST_F(ParticleSystemTest, BadFilesGiveNullAndOneLogLine) {
    // The truncated text still contains a complete maxParticles entry within its 300 characters,
    // so it has to be refused for its broken XML and not for lacking that key. The other rows have
    // well-formed XML with a wrong root type, no maxParticles, or a count of zero or two billion.
    struct Case {
        const char* name;
        std::string text;  // empty: the file does not exist
    } cases[] = {
        {"missing.plist", ""},
        {"truncated.plist", particlePlist("").substr(0, 300)},
        {"array.plist", "<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
        {"nomax.plist", "<plist version=\"1.0\"><dict><key>speed</key><real>1</real></dict></plist>"},
        {"zero.plist",
         "<plist version=\"1.0\"><dict><key>maxParticles</key><integer>0</integer></dict></plist>"},
        {"huge.plist",
         "<plist version=\"1.0\"><dict><key>maxParticles</key><integer>2000000000</integer></dict></plist>"},
    };
    for (const Case& c : cases) {
        std::string path = c.text.empty() ? dir + c.name : write(c.name, c.text);
        // Cleared after the file is written and before it is loaded, so the count below belongs to
        // this case's load alone.
        logLines.clear();
        EXPECT_EQ(ParticleSystem::create(path), nullptr) << c.name;
        EXPECT_EQ(logLines.size(), 1u) << c.name;
    }
}

TEST_F(ParticleSystemTest, BlendFactorsThatAreNoGlEnumKeepTheDefaultAndLogOnce) {
    // Both factors are garbage, so the file's own 770 / 1 must not survive either.
    const char* values[] = {"<real>-1</real>", "<real>1e20</real>", "<real>770.5</real>",
                            "<integer>70000</integer>"};
    // The values fail in different ways: negative, far beyond the integer range, not whole, and a
    // whole number that is no blend factor.
    for (const char* value : values) {
        const std::string keys =
            std::string("<key>blendFuncSource</key>") + value + "<key>blendFuncDestination</key>" + value;
        // maxParticles is present because a plist without it is refused outright, and here the
        // load has to succeed with its default blending.
        const std::string text = "<plist version=\"1.0\"><dict><key>maxParticles</key><integer>5</integer>" +
                                 keys + "</dict></plist>";
        logLines.clear();
        ParticleSystem* ps = ParticleSystem::create(write("blend.plist", text));
        ASSERT_NE(ps, nullptr) << value;
        EXPECT_EQ(ps->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA)) << value;
        EXPECT_EQ(ps->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA)) << value;
        EXPECT_EQ(logLines.size(), 2u) << value;  // one line per bad factor
    }
}

TEST_F(ParticleSystemTest, MissingTextureFallsBackToTheSoftDot) {
    ParticleSystem* ps = ParticleSystem::create(
        write("t.plist", particlePlist("<key>textureFileName</key><string>nothere.png</string>")));
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->getTexture(), nullptr);
    // The width of 32 identifies the built-in dot, as the named picture does not exist. A texture
    // that cannot be found therefore does not make the load fail.
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 32);
}

TEST_F(ParticleSystemTest, GravityModeFollowsBallisticMotion) {
    // A rate just above the frame rate emits exactly one particle in the first frame.
    ParticleSystem* ps =
        ParticleSystem::create(write("g.plist", particlePlist("<key>emissionRate</key><real>61</real>")));
    ASSERT_NE(ps, nullptr);
    // 61 / 60 is about 1.02 particles due in this frame: one is born and the small remainder is
    // not enough for a second.
    ps->update(kDt);
    ASSERT_EQ(ps->getParticleCount(), 1);
    // With the rate at zero the system can go on updating without adding particles, so index 0
    // stays the one under test.
    ps->setEmissionRate(0);
    run(ps, 1.0f);
    ASSERT_EQ(ps->getParticleCount(), 1);
    // Thrown up at 100 against gravity 100: after 1 s it is near 100 - 50 = 50 high, on its way down.
    const auto& p = ps->getParticle(0);
    // Nothing pushes sideways, so x stays at 0. The wider tolerance on height allows for moving in
    // frames: 60 steps that change the speed first and then the position would give about 49.2
    // instead of 50.
    EXPECT_NEAR(p.pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.pos.y, 50.0f, 2.0f);
    EXPECT_NEAR(p.dir.y, 0.0f, 2.0f);
    // Colours move linearly from start to finish over the 2 s life: half way now.
    EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
    // Blue runs from 0.25 to 1, so half way is 0.25 + 0.375 = 0.625; red and alpha fall from 1 to
    // 0.
    EXPECT_NEAR(p.color.b, 0.625f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(p.size, 40.0f);  // finish size -1: the size stays
    // One frame, then 60, then 63 make 124 updates or about 2.07 s, just past the life of 2 s.
    run(ps, 1.05f);
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, RadiusModeSpiralsFromStartToEndRadius) {
    ParticleSystem* ps = ParticleSystem::create(write("r.plist", particlePlist(R"(
<key>emitterType</key><integer>1</integer><key>emissionRate</key><real>61</real>
<key>maxRadius</key><real>200</real><key>minRadius</key><real>0</real>
<key>rotatePerSecond</key><real>90</real><key>angle</key><real>0</real>
)")));
    ASSERT_NE(ps, nullptr);
    ps->update(kDt);
    ps->setEmissionRate(0);
    // Together with the frame that emitted the particle this makes 60 updates, one second of its
    // two. The radius shrinks by 200 / 2 = 100 per second, and the turn starts at the overriding
    // angle of 0 instead of the template's 90.
    run(ps, 1.0f - kDt);
    ASSERT_EQ(ps->getParticleCount(), 1);
    const auto& p = ps->getParticle(0);
    EXPECT_NEAR(p.radius, 100.0f, 1.0f);  // half of the life: half way from 200 to 0
    EXPECT_NEAR(p.pos.length(), 100.0f, 1.0f);
    EXPECT_NEAR(radiansToDegrees(p.pos.getAngle()), 90.0f, 1.0f);  // a quarter turn in 1 s
}

TEST_F(ParticleSystemTest, FiniteDurationStopsAndAutoRemoves) {
    Director* director = Director::getInstance();
    // The Director gets a view that draws nothing, so the scene can be stepped without a window or
    // a GL context.
    director->setOpenGLView(NullGLView::create());
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    ParticleSystem* ps = ParticleSystem::create(write("d.plist", particlePlist(R"(
<key>duration</key><real>0.5</real><key>emissionRate</key><real>20</real>
<key>particleLifespan</key><real>0.5</real>
)")));
    ASSERT_NE(ps, nullptr);
    ps->setAutoRemoveOnFinish(true);
    scene->addChild(ps);
    int peak = 0;
    // 40 frames are about 0.67 s: emission ended at 0.5 s, but the particles born last live until
    // about 1 s. The system must be inactive by now and still be in the scene.
    for (int frame = 0; frame < 40; ++frame) {
        director->step();
        peak = std::max(peak, ps->getParticleCount());
    }
    EXPECT_FALSE(ps->isActive());  // 0.5 s of emission are over
    EXPECT_NEAR(peak, 10, 1);      // 20 per second for half a second, each living 0.5 s
    ASSERT_EQ(ps->getParent(), scene);
    // 70 frames in all are about 1.17 s, past the death of the last particle. The check that
    // follows asks the scene and not ps, since the system may be destroyed once its parent lets go
    // of it.
    for (int frame = 0; frame < 30; ++frame) director->step();
    EXPECT_EQ(scene->getChildrenCount(), 0u);  // the last particle died, the system left
}

TEST_F(ParticleSystemTest, StopLetsParticlesDieAndResetStartsAgain) {
    ParticleSystem* ps = ParticleSystem::create(write("s.plist", particlePlist("")));
    ASSERT_NE(ps, nullptr);
    run(ps, 1.0f);
    int alive = ps->getParticleCount();
    // 25 births per second for one second, and none has yet reached the life of 2 s.
    EXPECT_NEAR(alive, 25, 1);
    ps->stopSystem();
    ps->update(kDt);
    EXPECT_EQ(ps->getParticleCount(), alive);  // nothing new, nothing killed
    // With the single update above, even the youngest particle is now older than 2 s.
    run(ps, 2.0f);
    EXPECT_EQ(ps->getParticleCount(), 0);
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    run(ps, 0.5f);
    // Half a second at 25 per second is 12.5 births, hence 12 give or take one.
    EXPECT_NEAR(ps->getParticleCount(), 12, 1);
}

TEST_F(ParticleSystemTest, TheSeedMakesRunsRepeatable) {
    const std::string file = write("v.plist", particlePlist(R"(
<key>angleVariance</key><real>180</real><key>speedVariance</key><real>50</real>
<key>sourcePositionVariancex</key><real>30</real>
)"));
    auto positions = [&](uint32_t seed) {
        // Seeding comes before create() so that whatever the new system draws from the global
        // sequence is already fixed.
        ParticleSystem::setGlobalSeed(seed);
        ParticleSystem* ps = ParticleSystem::create(file);
        run(ps, 0.5f);
        std::vector<float> out;
        for (int i = 0; i < ps->getParticleCount(); ++i) {
            out.push_back(ps->getParticle(i).pos.x);
            out.push_back(ps->getParticle(i).pos.y);
        }
        return out;
    };
    std::vector<float> first = positions(42);
    // Exact comparison of floats is right here: the same seed leads through the same operations in
    // the same order, so even the last bit must agree.
    EXPECT_EQ(positions(42), first);
    EXPECT_NE(positions(43), first);
    // Two systems built after one seed differ from each other but repeat as a pair.
    ParticleSystem::setGlobalSeed(42);
    // Both are created before either runs, and no new seed is set in between, so the difference
    // has to come from how each system gets its own sequence. After 0.2 s at 25 per second each
    // holds about five particles, so index 0 exists.
    ParticleSystem* a = ParticleSystem::create(file);
    ParticleSystem* b = ParticleSystem::create(file);
    run(a, 0.2f);
    run(b, 0.2f);
    EXPECT_NE(a->getParticle(0).pos.x, b->getParticle(0).pos.x);
}

// Draw-time positions of the particles' quad centres.
std::vector<Vec2> drawnCentres(ParticleSystem* ps, Node* root) {
    // Keeps the last triangles command of the visit. The type is checked before the cast, so
    // commands of another kind are passed over.
    struct Recorder : Renderer {
        void addCommand(RenderCommand* c) override {
            if (c->getType() == RenderCommand::Type::Triangles) last = static_cast<TrianglesCommand*>(c);
        }
        TrianglesCommand* last = nullptr;
    } recorder;
    root->visit(&recorder, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    std::vector<Vec2> centres;
    // No command means nothing was drawn; the caller sees an empty list and stops before indexing
    // it.
    if (!recorder.last) return centres;
    for (std::size_t q = 0; q < recorder.last->vertexCount / 4; ++q) {
        const auto* v = recorder.last->vertices + q * 4;
        // Corners 0 and 3 must lie diagonally opposite for their mean to be the centre. If the
        // quad's vertex order changes, this line has to follow.
        centres.push_back((v[0].vertices + v[3].vertices) * 0.5f);
    }
    (void)ps;
    return centres;
}

TEST_F(ParticleSystemTest, PositionTypeDecidesWhetherParticlesFollowTheEmitter) {
    struct Case {
        ParticleSystem::PositionType type;
        float expectedShift;  // how far drawn particles move when the emitter moves by 100
    } cases[] = {
        {ParticleSystem::PositionType::FREE, 0.0f},
        {ParticleSystem::PositionType::GROUPED, 100.0f},
        {ParticleSystem::PositionType::RELATIVE, 0.0f},
    };
    for (const Case& c : cases) {
        Node* root = Node::create();
        ParticleSystem* ps =
            ParticleSystem::create(write("p.plist", particlePlist("<key>gravityy</key><real>0</real>")));
        ps->setPositionType(c.type);
        ps->setPosition(500, 500);
        root->addChild(ps);
        run(ps, 0.2f);
        ps->setEmissionRate(0);
        // No update runs between the two draws, so a shift can come only from moving the node, not
        // from the particles' own flight.
        std::vector<Vec2> before = drawnCentres(ps, root);
        ps->setPosition(600, 500);
        std::vector<Vec2> after = drawnCentres(ps, root);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.size(), after.size());
        EXPECT_NEAR(after[0].x - before[0].x, c.expectedShift, 1e-3f) << static_cast<int>(c.type);
        // Particles are born at the emitter: 500 wide of the root's origin, and higher as they fly up.
        EXPECT_NEAR(before[0].x, 500.0f, 1e-3f);
        // Gravity is overridden with 0, so after 0.2 s at speed 100 a particle has risen by at
        // most about 20.
        EXPECT_GT(before[0].y, 500.0f);
    }
    // RELATIVE follows the parent instead.
    Node* root = Node::create();
    Node* parent = Node::create();
    root->addChild(parent);
    ParticleSystem* ps = ParticleSystem::create(write("q.plist", particlePlist("")));
    ps->setPositionType(ParticleSystem::PositionType::RELATIVE);
    parent->addChild(ps);
    run(ps, 0.2f);
    std::vector<Vec2> before = drawnCentres(ps, root);
    // Moving the parent must carry the particles along in full, whereas moving the emitter inside
    // its parent left them in place in the loop above.
    parent->setPosition(0, 100);
    std::vector<Vec2> after = drawnCentres(ps, root);
    EXPECT_NEAR(after[0].y - before[0].y, 100.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, EveryParticleFileOfTheGameLoadsWithItsTexture) {
    const std::string assets = std::string(TUPPO_ASSETS_DIR) + "/";
    if (!FileUtils::getInstance()->isDirectoryExist(assets + "flygame"))
        GTEST_SKIP() << "assets not generated";
    const char* files[] = {
        "flygame/dapao_particle.plist",
        "flygame/pao.plist",
        "flygame/pao1.plist",
        "flygame/xing2.plist",
        "flygame/xing3.plist",
        "flygame/xing4.plist",
        "flygame/xingxing.plist",
        "flygame/yuleichoose.plist",
        "loading/image/L_particle_run.plist",
        "memorycard/image/c_jinbiparticle.plist",
        "memorycard/image/c_particle.plist",
        "memorycard/image/c_star.plist",
        "memorycard/image/c_xing.plist",
        "memorycard/image/xing.plist",
        "memorycard/image/xingli.plist",
        "public/pic/p_particle_star.plist",
        "draw/image/d_texiaohuahua.plist",
        "draw/image/d_zhixie.plist",
        "draw/image/d_zhixie2.plist",
    };
    for (const char* file : files) {
        ParticleSystem* ps = ParticleSystem::create(assets + file);
        ASSERT_NE(ps, nullptr) << file;
        ASSERT_NE(ps->getTexture(), nullptr) << file;
        // A texture loaded from a picture has a path, which tells it apart from the generated dot;
        // the null check above cannot do that.
        EXPECT_FALSE(ps->getTexture()->getPath().empty()) << file << " fell back to the soft dot";
        // Something shows within the first second (bursts in their first frames, slow bubbles later).
        int frames = 0;
        while (ps->getParticleCount() == 0 && frames++ < 60) ps->update(kDt);
        // The loop stops at the first live particle or after 60 updates, so an emitter that stays
        // empty fails here instead of hanging.
        EXPECT_GT(ps->getParticleCount(), 0) << file;
    }
    // front() on an empty vector would be undefined, but gtest evaluates the streamed message only
    // when the check fails, and then there is at least one line.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

// Derives from GoldenTest and not from the fixture above, so the test has to make its own
// directory and set its own seed.
class ParticleGoldenTest : public test::GoldenTest {};

TEST_F(ParticleGoldenTest, SeededFrame) {
    char pattern[] = "/tmp/particle-golden-XXXXXX";
    std::string dir = std::string(mkdtemp(pattern)) + "/";
    FileUtils::getInstance()->writeStringToFile(particlePlist(R"(
<key>angleVariance</key><real>60</real><key>speedVariance</key><real>120</real><key>speed</key><real>500</real>
<key>particleLifespanVariance</key><real>0.5</real><key>startParticleSizeVariance</key><real>30</real>
<key>finishParticleSize</key><real>10</real><key>emissionRate</key><real>60</real>
<key>startColorVarianceGreen</key><real>0.5</real>
)"),
                                                dir + "fountain.plist");
    // The second emitter covers the other paths: radius mode, and a destination factor of 771 in
    // place of the template's 1, so the picture shows both kinds of blending.
    FileUtils::getInstance()->writeStringToFile(particlePlist(R"(
<key>emitterType</key><integer>1</integer><key>maxRadius</key><real>300</real><key>minRadius</key><real>20</real>
<key>rotatePerSecond</key><real>120</real><key>angleVariance</key><real>180</real><key>emissionRate</key><real>40</real>
<key>blendFuncDestination</key><integer>771</integer>
)"),
                                                dir + "spiral.plist");

    // The seed must precede both create() calls, and their order matters as well: systems built
    // after one seed get different sequences, so swapping the two would change the picture.
    ParticleSystem::setGlobalSeed(2024);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(20, 20, 40, 255)));
    ParticleSystem* fountain = ParticleSystem::create(dir + "fountain.plist");
    ParticleSystem* spiral = ParticleSystem::create(dir + "spiral.plist");
    ASSERT_TRUE(fountain && spiral);
    // Replaces the template's start size of 40 after loading; the size variance and finish size
    // from the plist stay as read.
    fountain->setStartSize(90);
    spiral->setStartSize(70);
    fountain->setPosition(600, 200);
    spiral->setPosition(1400, 540);
    scene->addChild(fountain);
    scene->addChild(spiral);
    EXPECT_TRUE(test::matchesGolden("particle_seeded", renderScene(scene, 90), 8, 40));
    FileUtils::getInstance()->removeDirectory(dir);
}

}  // namespace
}  // namespace eng
