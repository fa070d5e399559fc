#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// A dynamically typed value: what property lists and the settings store hold.
// Every as...() conversion is total: a value of another type gives a sensible
// default (0, false, empty string, empty container) instead of failing.
class Value {
public:
    enum class Type { NONE, BOOLEAN, INTEGER, UNSIGNED, FLOAT, DOUBLE, STRING, VECTOR, MAP, INT_KEY_MAP };

    static const Value Null;

    Value();
    explicit Value(bool v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(const char* v);  // null pointer gives an empty string
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(bool v) { return *this = Value(v); }
    Value& operator=(int v) { return *this = Value(v); }
    Value& operator=(unsigned int v) { return *this = Value(v); }
    Value& operator=(float v) { return *this = Value(v); }
    Value& operator=(double v) { return *this = Value(v); }
    Value& operator=(const char* v) { return *this = Value(v); }
    Value& operator=(const std::string& v) { return *this = Value(v); }
    Value& operator=(std::string&& v) { return *this = Value(std::move(v)); }
    Value& operator=(const ValueVector& v) { return *this = Value(v); }
    Value& operator=(ValueVector&& v) { return *this = Value(std::move(v)); }
    Value& operator=(const ValueMap& v) { return *this = Value(v); }
    Value& operator=(ValueMap&& v) { return *this = Value(std::move(v)); }
    Value& operator=(const ValueMapIntKey& v) { return *this = Value(v); }
    Value& operator=(ValueMapIntKey&& v) { return *this = Value(std::move(v)); }

    // Deep equality. Numbers compare only with the same type; NaN equals NaN
    // so that a value read back from a file equals the value written.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }
    bool isNumber() const;

    // bool: numbers != 0; strings "true"/"yes"/non-zero number text.
    bool asBool() const;
    // Numbers are converted (out-of-range and NaN clamp / give 0); strings are
    // read as a leading decimal number; bool gives 0/1.
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    // Strings as is; numbers and bools as text; containers and null give "".
    std::string asString() const;

    // Wrong type: a shared empty container (const) or a scratch container that
    // is emptied on every such call (non-const). The value itself never changes
    // type behind the caller's back.
    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();
    const ValueMapIntKey& asIntKeyMap() const;
    ValueMapIntKey& asIntKeyMap();

    void clear();
    // For logs and test failure messages.
    std::string getDescription() const;

private:
    void copyFrom(const Value& other);

    Type _type = Type::NONE;
    union Field {
        bool boolVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } _field{};
};

// Lookup that never inserts: missing key gives Value::Null.
const Value& valueForKey(const ValueMap& map, const std::string& key);

}  // namespace eng
