/*
 * Checks that building a GL program either works silently or logs exactly one line naming the
 * stage that failed. The fixture gives the test a headless GL context and collects log lines. Each
 * case builds a program from a pair of sources, uses it twice and looks only at the lines logged
 * since it began.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"

using namespace eng;

namespace {

const char* kVertex = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
}
)";

const char* kFragment = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Compiles on its own, but reads a varying the vertex shader never writes: only the link fails.
const char* kFragmentWithStrayVarying = R"(
precision mediump float;
varying lowp vec4 v_other;
void main() {
    gl_FragColor = v_other;
}
)";

class GLProgramTest : public test::GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        // The lock lets lines arrive from another thread while the test reads them.
        setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    void TearDown() override {
        // The sink points to this fixture, so it is taken away before anything else is torn down.
        setLogSink(nullptr);
        GoldenTest::TearDown();
    }
    // Returns a copy, which the caller can go through without holding the lock.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// The status of a program is read once, at its link; a failure says which part failed,
// once, however often the program is asked for.
TEST_F(GLProgramTest, AFailureIsLoggedOnceWithItsCause) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        const char* expected;  // nullptr: links, logs nothing
    };
    const Case cases[] = {
        {"good", kVertex, kFragment, nullptr},
        {"vertex", "void main() { gl_Position = undefined_thing; }", kFragment,
         "vertex shader does not compile"},
        {"fragment", kVertex, "void main() { gl_FragColor = 1.0 +; }", "fragment shader does not compile"},
        {"link", kVertex, kFragmentWithStrayVarying, "link failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = lines().size();
        GLProgram* program = GLProgram::createWithSource(c.vertex, c.fragment);
        ASSERT_NE(program, nullptr);
        const bool used = program->use();
        // The second call must give the same answer; any line it logged would upset the counts
        // below.
        EXPECT_EQ(program->use(), used);
        const std::vector<std::string> all = lines();
        // Earlier cases leave their lines in the list, so only those after `before` belong to this
        // one.
        const std::vector<std::string> logged(all.begin() + long(before), all.end());
        if (!c.expected) {
            EXPECT_TRUE(used);
            EXPECT_NE(program->getProgram(), 0u);
            // The message is only built when the check fails, so front() is not called on an empty
            // list.
            EXPECT_TRUE(logged.empty()) << logged.front();
            continue;
        }
        EXPECT_FALSE(used);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.expected), std::string::npos) << logged[0];
    }
}

}  // namespace
