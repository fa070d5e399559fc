/*
 * Builds property-list text from small string helpers and feeds it to the shape cache, then checks
 * the bodies, masses, masks and outlines that come out. The cache is a process-wide singleton
 * shared through the fixture, so each test has to leave it destroyed for the next one. Most of the
 * tests hand text straight to the cache under a made-up file key, while the last two load by file
 * name through the search paths. Bodies have to be added under a key before they can be created by
 * name, and removing that key takes them away again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "PhysicsTestScene.h"
#include "engine/base/FileUtils.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsShapeCache.h"

using eng::PhysicsBody;
using eng::PhysicsShapeCache;
using eng::Vec2;

namespace {

// The metadata argument is what goes inside the metadata dict, so a test can swap the accepted
// format number 1 for another one without rebuilding the rest of the document.
std::string plist(const std::string& bodies,
                  const std::string& metadata = "<key>format</key><integer>1</integer>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>bodies</key><dict>" +
           bodies + "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// The fixed values differ from each other so that a mix-up shows: elasticity 0.25 comes back as
// restitution, friction is 0.75, and layers 3 is expected as both the category and the collision
// bitmask. The mass is text, which lets a case pass "-1".
std::string fixture(const std::string& kind, const std::string& geometry, const std::string& mass = "10") {
    return "<dict><key>mass</key><real>" + mass +
           "</real><key>elasticity</key><real>0.25</real><key>friction</key><real>0.75</real>"
           "<key>surface_velocity</key><string>{0,0}</string><key>layers</key><integer>3</integer>"
           "<key>group</key><integer>0</integer><key>collision_type</key><integer>7</integer>"
           "<key>isSensor</key><false/><key>fixture_type</key><string>" +
           kind + "</string>" + geometry + "</dict>";
}

// Two polygons in one fixture: a 100 by 100 square (area 10000) and a right triangle on its right
// side (area 5000). The 2:1 ratio is what the mass-sharing checks rely on.
const std::string kSquare =
    "<key>polygons</key><array><array><string>{-50,-50}</string><string>{50,-50}</string>"
    "<string>{50,50}</string><string>{-50,50}</string></array>"
    "<array><string>{50,-50}</string><string>{150,-50}</string><string>{50,50}</string></array></array>";
// The circle sits above the square, from y 80 to y 120, which leaves a gap over the square's top
// edge at y 50. The space after the comma in the position is part of the input the parser has to
// accept.
const std::string kCircle =
    "<key>circle</key><dict><key>radius</key><real>20</real><key>position</key><string>{0, "
    "100}</string></dict>";

// Entries can be joined with + to put several bodies in one file, and so can the fixtures passed
// in, because both are plain concatenated text.
std::string body(const std::string& name, const std::string& fixtures,
                 const std::string& anchor = "{0.5,0.5}") {
    return "<key>" + name + "</key><dict><key>anchorpoint</key><string>" + anchor +
           "</string><key>fixtures</key><array>" + fixtures + "</array></dict>";
}

class ShapeCache : public ::testing::Test {
protected:
    // Without this, bodies and file keys from one test would still be in the singleton for the
    // next. A key left behind would even make a later add succeed without reading its text.
    void TearDown() override { PhysicsShapeCache::destroyInstance(); }
    // The key stands in for the file name: it marks the data as already added and is what
    // removeShapesWithFile takes later. The length is passed explicitly, so an empty string
    // arrives as size 0.
    bool add(const std::string& text, const std::string& key) {
        return PhysicsShapeCache::getInstance()->addShapesWithData(text.data(), text.size(), key);
    }
};

TEST_F(ShapeCache, MakesBodiesWithTheFilesOutlines) {
    // No edge box, so the point queries below can only meet the body under test.
    phystest::PhysicsScene s(false);
    PhysicsShapeCache* cache = PhysicsShapeCache::getInstance();
    ASSERT_TRUE(add(
        plist(body("fish_2", fixture("POLYGON", kSquare) + fixture("CIRCLE", kCircle, "5"), "{0.25,0.75}")),
        "fish.plist"));
    EXPECT_TRUE(cache->hasBody("fish_2"));
    EXPECT_EQ(cache->getAnchorPoint("fish_2"), Vec2(0.25f, 0.75f));

    PhysicsBody* fish = cache->createBodyWithName("fish_2");
    ASSERT_TRUE(fish);
    EXPECT_TRUE(fish->isDynamic());
    ASSERT_EQ(fish->getShapes().size(), 3u) << "two polygons and a circle";
    // Fixture masses add up: 10 for the polygons and 5 for the circle.
    EXPECT_NEAR(fish->getMass(), 15.0f, 1e-4f);
    // The polygon fixture's 10 is spread by area: 10000 and 5000 square pixels.
    EXPECT_NEAR(fish->getShapes()[0]->getMass(), 10.0f * 2 / 3, 1e-3f);
    // 10 * 5000 / 15000 = 3.33, the triangle's share. The circle's 5 belongs to another fixture
    // and takes no part in the split.
    EXPECT_NEAR(fish->getShapes()[1]->getMass(), 10.0f / 3, 1e-3f);
    EXPECT_FLOAT_EQ(fish->getShapes()[0]->getMaterial().friction, 0.75f);
    EXPECT_FLOAT_EQ(fish->getShapes()[2]->getMaterial().restitution, 0.25f);
    EXPECT_EQ(fish->getCategoryBitmask(), 3u);
    EXPECT_EQ(fish->getCollisionBitmask(), 3u);

    // Two bodies by the same name are independent.
    PhysicsBody* other = cache->createBodyWithName("fish_2");
    EXPECT_NE(other, fish);

    // In a world the outline is where the file put it, around the node.
    eng::Node* node = eng::Node::create();
    node->setPosition(500, 500);
    fish->attachTo(node);
    s.layer->addChild(node);
    // Takes a world point. With the node at (500, 500), subtracting 500 from each coordinate gives
    // the point in the file's own coordinates.
    auto hits = [&](const Vec2& p) { return !s.world->getShapes(p).empty(); };
    // Locally (-40, -40), inside the square.
    EXPECT_TRUE(hits(Vec2(460, 460)));
    // Locally (60, -20). The triangle's slanted side is x + y = 100, and 60 - 20 = 40 lies below
    // it.
    EXPECT_TRUE(hits(Vec2(560, 480))) << "inside the triangle";
    // Locally (0, 110), which is 10 from the circle's centre and within its radius of 20.
    EXPECT_TRUE(hits(Vec2(500, 610))) << "inside the circle";
    // Locally (140, 40): the sum 180 is past the slanted side, so this is outside although it lies
    // within the outline's overall bounds.
    EXPECT_FALSE(hits(Vec2(640, 540)));
    // Locally (0, 60), in the gap between the square's top at 50 and the circle's bottom at 80.
    EXPECT_FALSE(hits(Vec2(500, 560)));
}

TEST_F(ShapeCache, RemovingAFileRemovesOnlyItsBodies) {
    PhysicsShapeCache* cache = PhysicsShapeCache::getInstance();
    ASSERT_TRUE(add(plist(body("a_1", fixture("CIRCLE", kCircle)) + body("a_2", fixture("CIRCLE", kCircle))),
                    "a.plist"));
    ASSERT_TRUE(add(plist(body("b_1", fixture("POLYGON", kSquare))), "b.plist"));
    // The text could not be parsed, so a true result shows that the key alone decided. The count
    // of 3 below confirms that the first contents stayed in place.
    EXPECT_TRUE(add("not even a plist", "a.plist")) << "a file already added is not read again";
    EXPECT_EQ(cache->getBodyCount(), 3u);

    cache->removeShapesWithFile("a.plist");
    EXPECT_FALSE(cache->hasBody("a_1"));
    EXPECT_FALSE(cache->hasBody("a_2"));
    EXPECT_TRUE(cache->hasBody("b_1"));
    // An unknown key is a no-op: b_1 must survive it, which the count of 1 checks.
    cache->removeShapesWithFile("never-added.plist");
    EXPECT_EQ(cache->getBodyCount(), 1u);
    // Adding it again works (the puzzle adds and removes around each use).
    EXPECT_TRUE(add(plist(body("a_1", fixture("CIRCLE", kCircle))), "a.plist"));
    EXPECT_TRUE(cache->hasBody("a_1"));
}

TEST_F(ShapeCache, MalformedFilesAddNothingAndLogOnce) {
    // Several cases put this valid body beside a broken one, to show that a file is taken whole or
    // not at all.
    const std::string good = body("ok", fixture("POLYGON", kSquare));
    std::string massAsText = fixture("CIRCLE", kCircle);
    // 15 is the length of "<real>10</real>". The search relies on fixture's default mass being
    // "10"; with another default, find would return npos and replace would throw.
    massAsText.replace(massAsText.find("<real>10</real>"), 15, "<string>heavy</string>");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", "\x01\x02<plist><dict><key>"},
        {"root array", "<plist><array/></plist>"},
        {"no metadata", "<plist><dict><key>bodies</key><dict>" + good + "</dict></dict></plist>"},
        {"wrong format", plist(good, "<key>format</key><integer>7</integer>")},
        {"bodies an array",
         "<plist><dict><key>bodies</key><array/><key>metadata</key><dict><key>format</key>"
         "<integer>1</integer></dict></dict></plist>"},
        {"no fixtures",
         plist(good + "<key>bad</key><dict><key>anchorpoint</key><string>{0,0}</string></dict>")},
        {"bad anchor", plist(body("bad", fixture("POLYGON", kSquare), "{0.5;0.5}"))},
        {"unknown fixture type", plist(good + body("bad", fixture("BOX", kSquare)))},
        {"two points", plist(body("bad", fixture("POLYGON",
                                                 "<key>polygons</key><array><array><string>{0,0}</string>"
                                                 "<string>{1,1}</string></array></array>")))},
        {"collinear points",
         plist(body("bad", fixture("POLYGON",
                                   "<key>polygons</key><array><array><string>{0,0}</string>"
                                   "<string>{1,1}</string><string>{2,2}</string></array></array>")))},
        {"point not a point",
         plist(body("bad", fixture("POLYGON",
                                   "<key>polygons</key><array><array><string>{0,0}</string>"
                                   "<string>{1,x}</string><string>{2,0}</string></array></array>")))},
        {"huge coordinate",
         plist(body("bad", fixture("POLYGON",
                                   "<key>polygons</key><array><array><string>{0,0}</string>"
                                   "<string>{1e30,0}</string><string>{0,5}</string></array></array>")))},
        {"negative mass", plist(body("bad", fixture("CIRCLE", kCircle, "-1")))},
        {"mass not a number", plist(body("bad", massAsText))},
        {"circle without radius",
         plist(body("bad", fixture("CIRCLE",
                                   "<key>circle</key><dict><key>position</key><string>{0,0}</string>"
                                   "</dict>")))},
        {"zero radius", plist(body("bad", fixture("CIRCLE",
                                                  "<key>circle</key><dict><key>radius</key><real>0</real>"
                                                  "<key>position</key><string>{0,0}</string></dict>")))},
    };
    for (const auto& c : cases) {
        // A fresh driver for each case, so the error count below belongs to that case alone.
        eng::testing::TestDriver driver;
        // The cases share one key. Since a key already added returns true unread, a failed add
        // must not record its key, or the next case would appear to succeed.
        EXPECT_FALSE(add(c.text, "bad.plist")) << c.what;
        EXPECT_EQ(PhysicsShapeCache::getInstance()->getBodyCount(), 0u)
            << c.what << ": nothing added, not even 'ok'";
        // Exactly one line: a failure must be reported, but not again at each level of the parser
        // it passes through.
        EXPECT_EQ(driver.errorLines().size(), 1u) << c.what;
    }
}

TEST_F(ShapeCache, FilesComeThroughTheSearchPaths) {
    eng::testing::TestDriver driver;
    // The process id keeps test processes running at the same time out of each other's directory.
    std::string dir = std::string(TUPPO_BINARY_DIR) + "/test-tmp/shapes-" + std::to_string(::getpid()) + "/";
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // This call has to create the parent directory too, because nothing else here makes it.
    files->createDirectory(dir + "body");
    {
        // The inner scope closes the stream, so the text is flushed to disk before the cache reads
        // the file.
        std::ofstream out(dir + "body/c_objectbody00.plist");
        out << plist(body("fish_2", fixture("POLYGON", kSquare)));
    }
    files->setSearchPaths({dir});
    PhysicsShapeCache* cache = PhysicsShapeCache::getInstance();
    // The name is relative, so it can only be found by joining it to the search path set above.
    EXPECT_TRUE(cache->addShapesWithFile("body/c_objectbody00.plist"));
    EXPECT_TRUE(cache->hasBody("fish_2"));
    EXPECT_TRUE(driver.errorLines().empty());

    EXPECT_FALSE(cache->addShapesWithFile("body/c_objectbody99.plist"));
    EXPECT_EQ(cache->createBodyWithName("whale_1"), nullptr);
    // One line for the missing file and one for the unknown body name.
    EXPECT_EQ(driver.errorLines().size(), 2u);
    files->removeDirectory(dir);
    // Drops the search path that points at the directory just removed.
    eng::FileUtils::destroyInstance();
}

}  // namespace

namespace {

// The generated puzzle shapes must load: the generator and the loader agree on the format.
TEST_F(ShapeCache, LoadsEveryGeneratedPuzzleShapeFile) {
    eng::testing::TestDriver driver;
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->setSearchPaths({TUPPO_ASSETS_DIR});
    // Only the first file is probed. Once it exists, a gap anywhere among the 50 names (00 to 49)
    // is a failure and not a skip.
    if (!files->isFileExist("memorycard/image/body/c_objectbody00.plist"))
        GTEST_SKIP() << "assets not generated";
    PhysicsShapeCache* cache = PhysicsShapeCache::getInstance();
    for (int level = 0; level < 5; ++level) {
        for (int num = 0; num < 10; ++num) {
            std::string file =
                "memorycard/image/body/c_objectbody" + std::to_string(level) + std::to_string(num) + ".plist";
            ASSERT_TRUE(cache->addShapesWithFile(file))
                << file << ::testing::PrintToString(driver.errorLines());
            // The cache was emptied at the end of the previous round, so a count above zero comes
            // from this file.
            ASSERT_GT(cache->getBodyCount(), 0u) << file;
            // The file is parsed a second time, apart from the cache, to learn which body names it
            // ought to provide.
            eng::ValueMap root = files->getValueMapFromFile(file);
            for (const auto& entry : root["bodies"].asValueMap()) {
                PhysicsBody* body = cache->createBodyWithName(entry.first);
                ASSERT_TRUE(body) << entry.first;
                EXPECT_FALSE(body->getShapes().empty()) << entry.first;
                EXPECT_GT(body->getMass(), 0.0f) << entry.first;
            }
            cache->removeShapesWithFile(file);
            EXPECT_EQ(cache->getBodyCount(), 0u) << file;
        }
    }
    EXPECT_TRUE(driver.errorLines().empty());
}

}  // namespace
