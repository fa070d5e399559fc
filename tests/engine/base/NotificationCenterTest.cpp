/*
 * Checks that notifications reach the right observers in the order they registered, even when
 * callbacks change the observer list or post again. Callbacks append to one shared list of
 * strings, so a single comparison covers who was called, how often and in which order. The fixture
 * destroys the center before and after each test, because it is a singleton and would otherwise
 * keep observers whose targets were local to a finished test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/NotificationCenter.h"

using eng::NotificationCenter;
using eng::Ref;

namespace {

// A Ref that records what it hears, in a log shared by the test.
class Listener : public Ref {
public:
    // The log is not owned and has to outlive the listener. Here it is a fixture member.
    Listener(std::string name, std::vector<std::string>* heard) : _name(std::move(name)), _heard(heard) {}
    void onCoins(Ref* object) { _heard->push_back(_name + (object ? ":obj" : ":null")); }

private:
    std::string _name;
    std::vector<std::string>* _heard;
};

// Carries no data, since the tests only need its address as an identity.
class Sender : public Ref {};

class NotificationCenterTest : public testing::Test {
protected:
    void SetUp() override { NotificationCenter::destroyInstance(); }
    void TearDown() override { NotificationCenter::destroyInstance(); }
    NotificationCenter* center() { return NotificationCenter::getInstance(); }
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, DeliversByNameInOrderWithSelectorsAndLambdas) {
    Listener a("a", &heard), b("b", &heard);
    Sender payload;
    EXPECT_TRUE(center()->addObserver(&a, "COINCHANGED", callfuncO_selector(Listener::onCoins)));
    EXPECT_TRUE(
        center()->addObserver(&b, "COINCHANGED", [&](Ref* o) { heard.push_back(o ? "b:obj" : "b:null"); }));
    EXPECT_TRUE(center()->addObserver(&a, "BULLETCHANGED", [&](Ref*) { heard.push_back("a:bullet"); }));
    // One registration per target and name.
    EXPECT_FALSE(center()->addObserver(&a, "COINCHANGED", [&](Ref*) { heard.push_back("dup"); }));

    center()->postNotification("COINCHANGED");
    center()->postNotification("COINCHANGED", &payload);
    // Nobody observes this name, so the post must simply do nothing.
    center()->postNotification("LEVELUNLOCK");
    center()->postNotification("BULLETCHANGED");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:null", "b:null", "a:obj", "b:obj", "a:bullet"}));

    // The result is the number of registrations removed: a had one for each of two names.
    EXPECT_EQ(center()->removeAllObservers(&a), 2);
    heard.clear();
    center()->postNotification("COINCHANGED");
    center()->postNotification("BULLETCHANGED");
    EXPECT_EQ(heard, (std::vector<std::string>{"b:null"}));
    center()->removeObserver(&b, "COINCHANGED");
    EXPECT_EQ(center()->getObserverCount("COINCHANGED"), 0u);
}

TEST_F(NotificationCenterTest, SenderFilterPassesOnlyThatSender) {
    Listener banner1("one", &heard), banner2("two", &heard);
    Sender s1, s2;
    // The last argument limits this observer to posts from s1. A post without a sender does not
    // match it either, so the three posts reach two, then one and two, then two.
    center()->addObserver(&banner1, "showState", callfuncO_selector(Listener::onCoins), &s1);
    center()->addObserver(&banner2, "showState", callfuncO_selector(Listener::onCoins));
    center()->postNotification("showState", &s2);
    center()->postNotification("showState", &s1);
    center()->postNotification("showState");
    EXPECT_EQ(heard, (std::vector<std::string>{"two:obj", "one:obj", "two:obj", "two:null"}));
}

TEST_F(NotificationCenterTest, ObserversChangingDuringAPost) {
    Listener a("a", &heard), b("b", &heard), c("c", &heard), late("late", &heard);
    // a removes itself and c (which has not run yet); b adds a newcomer.
    center()->addObserver(&a, "N", [&](Ref*) {
        heard.push_back("a");
        // The running observer removes itself here, yet the post still has to go on to b.
        center()->removeAllObservers(&a);
        center()->removeObserver(&c, "N");
    });
    center()->addObserver(&b, "N", [&](Ref*) {
        heard.push_back("b");
        center()->addObserver(&late, "N", [&](Ref*) { heard.push_back("late"); });
    });
    center()->addObserver(&c, "N", [&](Ref*) { heard.push_back("c"); });

    center()->postNotification("N");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    heard.clear();
    center()->postNotification("N");
    // On the second post b tries to add late again. That is refused as a duplicate, so late is
    // heard once.
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "late"}));
}

TEST_F(NotificationCenterTest, NestedPostsAndRemovalOfTheRunningObserver) {
    Listener outer("outer", &heard), inner("inner", &heard);
    int depth = 0;
    center()->addObserver(&outer, "OUTER", [&](Ref*) {
        heard.push_back("outer" + std::to_string(depth));
        // The counter rises before the inner post, so the nested call sees 1 and does not post
        // again. It posts INNER first, and the outer call's own INNER then finds no observer, so
        // "inner" appears once.
        if (depth++ == 0) center()->postNotification("OUTER");  // re-entrant post of the same name
        center()->postNotification("INNER");
    });
    center()->addObserver(&inner, "INNER", [&](Ref*) {
        // Removing the observer whose callback is running must not destroy it mid-call.
        std::string keep = "inner";
        center()->removeObserver(&inner, "INNER");
        // This line still reads the lambda's captured reference after the removal, so the callback
        // has to stay alive until it returns.
        heard.push_back(keep);
    });
    center()->postNotification("OUTER");
    EXPECT_EQ(heard, (std::vector<std::string>{"outer0", "outer1", "inner"}));
    EXPECT_FALSE(center()->hasObserver(&inner, "INNER"));
}

}  // namespace
