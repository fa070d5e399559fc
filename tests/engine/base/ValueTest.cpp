/*
 * Fixes the behaviour of Value, which holds one of several types, from null and numbers to nested
 * containers. Reading it as another type gives a converted or default result instead of an error;
 * copying duplicates the whole tree; moving leaves null behind; equality looks at type as well as
 * content. The tests share no state, and the conversion test drives one table through the five
 * scalar accessors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/base/Value.h"

using eng::Value;
using eng::ValueMap;
using eng::ValueMapIntKey;
using eng::ValueVector;

namespace {

struct ConversionCase {
    const char* label;
    Value value;
    bool asBool;
    int asInt;
    unsigned asUnsigned;
    double asDouble;
    const char* asString;
};

TEST(Value, ConversionsNeverFailAndGiveSensibleDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Out-of-range numbers clamp instead of wrapping: 4000000000u reads as int 2147483647 and -42
    // as unsigned 0. Fractions are cut toward zero, -7.75 to -7. Strings are read up to the first
    // character that does not fit, so " 12.5xyz" gives 12.5, and truth is not just a nonzero
    // number: "yes" is true although its int is 0.
    const ConversionCase cases[] = {
        {"null", Value(), false, 0, 0u, 0.0, ""},
        {"true", Value(true), true, 1, 1u, 1.0, "true"},
        {"false", Value(false), false, 0, 0u, 0.0, "false"},
        {"int", Value(-42), true, -42, 0u, -42.0, "-42"},
        {"unsigned big", Value(4000000000u), true, 2147483647, 4000000000u, 4e9, "4000000000"},
        {"float", Value(2.5f), true, 2, 2u, 2.5, "2.5"},
        {"double negative", Value(-7.75), true, -7, 0u, -7.75, "-7.75"},
        {"double huge", Value(1e300), true, 2147483647, 4294967295u, 1e300, "1e+300"},
        {"double nan", Value(nan), true, 0, 0u, nan, "nan"},
        {"numeric string", Value(" 12.5xyz"), true, 12, 12u, 12.5, " 12.5xyz"},
        {"plus string", Value("+3"), true, 3, 3u, 3.0, "+3"},
        {"word string", Value("hello"), false, 0, 0u, 0.0, "hello"},
        {"yes string", Value("yes"), true, 0, 0u, 0.0, "yes"},
        {"zero string", Value("0"), false, 0, 0u, 0.0, "0"},
        {"null char pointer", Value(static_cast<const char*>(nullptr)), false, 0, 0u, 0.0, ""},
        {"vector", Value(ValueVector{Value(1)}), false, 0, 0u, 0.0, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), false, 0, 0u, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        // NaN is unequal to itself, so the ordinary comparison would fail on the nan row.
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.value.asDouble()));
        } else {
            EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        }
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, WrongTypeContainerAccessIsEmptyAndLeavesTheValueAlone) {
    Value text("keep me");
    text.asValueMap()["x"] = Value(1);  // goes to scratch, not into the value
    text.asValueVector().push_back(Value(2));
    EXPECT_EQ(text.getType(), Value::Type::STRING);
    EXPECT_EQ(text.asString(), "keep me");
    // The entries written above must not turn up here, although scratch took them in.
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_TRUE(text.asIntKeyMap().empty());

    const Value constNull;
    EXPECT_TRUE(constNull.asValueMap().empty());
    EXPECT_TRUE(eng::valueForKey(ValueMap{}, "missing").isNull());
}

TEST(Value, CopiesAreDeepAndMovesLeaveNull) {
    ValueMap inner{{"n", Value(1)}};
    Value original(ValueMap{{"list", Value(ValueVector{Value("a"), Value(inner)})}});
    Value copy = original;
    // The accessors return references, so this chain writes into the nested map held by copy. A
    // shallow copy would change original too.
    copy.asValueMap()["list"].asValueVector()[1].asValueMap()["n"] = Value(2);
    EXPECT_EQ(original.asValueMap().at("list").asValueVector()[1].asValueMap().at("n").asInt(), 1);
    EXPECT_NE(copy, original);

    Value moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): moved-from state is part of the contract
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector()[1].asValueMap().at("n").asInt(), 2);

    moved = moved;  // self-assignment keeps the value
    EXPECT_EQ(moved.asValueMap().size(), 1u);

    ValueMapIntKey byInt{{3, Value("three")}};
    Value intKeyed(byInt);
    Value intCopy = intKeyed;
    EXPECT_EQ(intCopy.asIntKeyMap().at(3).asString(), "three");
}

TEST(Value, EqualityIsTypedAndTreatsNanAsEqual) {
    // Plain == on doubles would say false here; without this rule a Value holding NaN would differ
    // from its own copy.
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    // The values on these three lines all stand for one, yet differ in type and so are unequal.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(1u));
    EXPECT_NE(Value(true), Value(1));
    EXPECT_EQ(Value(ValueVector{Value(1), Value("x")}), Value(ValueVector{Value(1), Value("x")}));
    EXPECT_NE(Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(1)}));
    EXPECT_EQ(Value(), Value::Null);
}

}  // namespace
