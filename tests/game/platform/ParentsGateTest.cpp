// The parents' gate's question and its judge, on their own clock.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "game/app/ParentsGate.h"

namespace {

class ParentsGateTest : public ::testing::Test {
protected:
    double now = 0;
    ParentsGate gate{20261225, [this] { return now; }};

    // Types a number's digits and answers.
    ParentsGate::Result answer(int value) {
        for (char c : std::to_string(value)) gate.typeDigit(c - '0');
        return gate.submit();
    }
};

TEST_F(ParentsGateTest, NumbersAreWrittenInChineseCharacters) {
    const std::pair<int, const char*> cases[] = {{0, "零"},    {7, "七"},    {10, "十"},     {16, "十六"},
                                                 {20, "二十"}, {40, "四十"}, {85, "八十五"}, {99, "九十九"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(ParentsGate::chineseNumber(n), text) << n;
}

TEST_F(ParentsGateTest, QuestionsAreThreeDigitSumsOfTwoDigitNumbersCarryingInBothPlaces) {
    for (int i = 0; i < 10000; ++i) {
        gate.newQuestion();
        const int a = gate.first(), b = gate.second();
        ASSERT_GE(a, 11);
        ASSERT_LE(a, 99);
        ASSERT_GE(b, 11);
        ASSERT_LE(b, 99);
        ASSERT_GE(a % 10 + b % 10, 10) << a << "+" << b;
        ASSERT_GE(gate.sum(), 100) << a << "+" << b;
        const std::string text = gate.questionText();
        ASSERT_EQ(text, ParentsGate::chineseNumber(a) + "加" + ParentsGate::chineseNumber(b) + "等于几？");
        ASSERT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
    }
}

TEST_F(ParentsGateTest, TheRightSumPassesOnceAndIsNotRemembered) {
    const int sum = gate.sum();
    EXPECT_EQ(gate.submit(), ParentsGate::Result::Typing) << "an empty entry is no answer";
    EXPECT_EQ(answer(sum), ParentsGate::Result::Passed);
    // A pass asks anew: an empty entry, a new sum to type.
    EXPECT_TRUE(gate.entry().empty());
    EXPECT_EQ(gate.submit(), ParentsGate::Result::Typing);
    EXPECT_EQ(answer(gate.sum()), ParentsGate::Result::Passed);

    // Three digits at most; erase takes the last back.
    for (int d : {1, 2, 3, 4}) gate.typeDigit(d);
    EXPECT_EQ(gate.entry(), "123");
    gate.erase();
    EXPECT_EQ(gate.entry(), "12");
}

TEST_F(ParentsGateTest, ThreeWrongAnswersLockTheGateForAMinuteOfGameTime) {
    EXPECT_EQ(answer(gate.sum() + 1), ParentsGate::Result::Wrong);
    EXPECT_EQ(gate.triesLeft(), 2);
    EXPECT_EQ(answer(gate.sum() + 1), ParentsGate::Result::Wrong);
    // A right answer in between forgives the wrong ones.
    EXPECT_EQ(answer(gate.sum()), ParentsGate::Result::Passed);
    EXPECT_EQ(gate.wrongAnswers(), 0);

    EXPECT_EQ(answer(gate.sum() - 1), ParentsGate::Result::Wrong);
    EXPECT_EQ(answer(gate.sum() + 10), ParentsGate::Result::Wrong);
    EXPECT_EQ(answer(gate.sum() + 2), ParentsGate::Result::Locked);
    EXPECT_TRUE(gate.isLocked());
    EXPECT_EQ(gate.lockSecondsLeft(), 60);
    // Locked: no typing, even the right sum is not judged.
    EXPECT_FALSE(gate.typeDigit(1));
    EXPECT_EQ(gate.submit(), ParentsGate::Result::Locked);

    now = 59.9;
    EXPECT_TRUE(gate.isLocked());
    EXPECT_EQ(gate.lockSecondsLeft(), 1);
    EXPECT_EQ(answer(gate.sum()), ParentsGate::Result::Locked);
    now = 60.0;
    EXPECT_FALSE(gate.isLocked());
    EXPECT_EQ(gate.lockSecondsLeft(), 0);
    EXPECT_EQ(answer(gate.sum()), ParentsGate::Result::Passed);
    EXPECT_EQ(gate.triesLeft(), 3);
}

// A child tapping the keypad at random: each tap one of the twelve keys (ten
// digits, erase, OK); an answer is judged each time OK is tapped on a
// non-empty entry. The lock is waited out on the gate's own clock, so every
// answer counts.
TEST_F(ParentsGateTest, RandomTappingPassesAtMostOnceInAThousandAnswers) {
    std::mt19937 taps(7);
    std::uniform_int_distribution<int> key(0, 11);
    constexpr int kAnswers = 100000;
    int answers = 0, passes = 0, locks = 0;
    long tapsMade = 0;
    while (answers < kAnswers) {
        const int k = key(taps);
        ++tapsMade;
        if (k < 10) {
            gate.typeDigit(k);
            continue;
        }
        if (k == 10) {
            gate.erase();
            continue;
        }
        const ParentsGate::Result result = gate.submit();
        if (result == ParentsGate::Result::Typing) continue;
        ++answers;
        if (result == ParentsGate::Result::Passed) ++passes;
        if (result == ParentsGate::Result::Locked) {
            ++locks;
            now += ParentsGate::kLockSeconds;
        }
    }
    // Mashing digits only: a random one-, two- or three-digit number, then OK.
    ParentsGate other(99, [this] { return now; });
    int digitPasses = 0;
    std::uniform_int_distribution<int> length(1, 3), digit(0, 9);
    for (int i = 0; i < kAnswers; ++i) {
        for (int n = length(taps); n > 0; --n) other.typeDigit(digit(taps));
        const ParentsGate::Result result = other.submit();
        if (result == ParentsGate::Result::Passed) ++digitPasses;
        if (result == ParentsGate::Result::Locked) now += ParentsGate::kLockSeconds;
    }
    std::printf(
        "parents' gate, %d random answers each: random keys %d passes (1 in %.0f, %ld taps, %d locks); "
        "random numbers %d passes (1 in %.0f)\n",
        kAnswers, passes, passes ? double(kAnswers) / passes : 0.0, tapsMade, locks, digitPasses,
        digitPasses ? double(kAnswers) / digitPasses : 0.0);
    EXPECT_LE(passes, kAnswers / 1000);
    EXPECT_LE(digitPasses, kAnswers / 1000);
    // Three wrong answers in a row lock: random answers come at three a minute at most.
    EXPECT_GE(locks, (kAnswers - 3 * passes) / 3 - 1);
}

}  // namespace
