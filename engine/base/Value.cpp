/*
 * Implements a variant that holds nothing, a scalar, a string or a container of further values.
 * _type says which member of the _field union is live, and the two must change together. Strings
 * and containers sit on the heap and belong to exactly one Value: copying clones them, moving
 * hands over the pointer and leaves the source empty, and clear() frees them. The as...() readers
 * convert where they can and otherwise return zero, false or something empty, so callers need not
 * check the type first.
 */
#include "engine/base/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace eng {

const Value Value::Null;

namespace {

// Returned by reference from the const container readers when the type does not match.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntKeyMap;

// Converts with truncation toward zero, pinning what does not fit, because casting an out-of-range
// double to an integer is undefined. For int, 3e9 gives 2147483647 and -2.7 gives -2; for
// unsigned, -0.5 gives 0. NaN has no order, so it is handled before the comparisons.
template <class Int>
Int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Leading number of a string, like strtod but locale-independent.
double parseLeadingNumber(const std::string& s) {
    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    // from_chars does not accept a leading plus sign, so "+5" needs it skipped.
    if (p < end && *p == '+') ++p;
    double v = 0.0;
    auto result = std::from_chars(p, end, v);
    // Text that does not start with a number, such as "abc" or "", counts as 0. "12px" gives 12,
    // since parsing stops at the first character that does not fit.
    if (result.ec != std::errc()) return 0.0;
    return v;
}

// Without a precision, to_chars writes the shortest text that reads back as the same number.
std::string numberText(double v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

// Kept apart from the double version so that 0.1f prints as "0.1"; widened first, it would print
// as 0.10000000149011612.
std::string numberText(float v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

// Treats NaN as equal to NaN, so a value always equals its own copy. Otherwise storing the same
// NaN again in UserDefault would count as a change each time.
bool sameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

Value::Value() = default;
Value::Value(bool v) : _type(Type::BOOLEAN) {
    _field.boolVal = v;
}
Value::Value(int v) : _type(Type::INTEGER) {
    _field.intVal = v;
}
Value::Value(unsigned int v) : _type(Type::UNSIGNED) {
    _field.unsignedVal = v;
}
Value::Value(float v) : _type(Type::FLOAT) {
    _field.floatVal = v;
}
Value::Value(double v) : _type(Type::DOUBLE) {
    _field.doubleVal = v;
}
// Without this overload a string literal would turn into a bool, since pointer to bool is a
// built-in conversion and beats the one to std::string. A null pointer becomes an empty string.
Value::Value(const char* v) : _type(Type::STRING) {
    _field.strVal = new std::string(v ? v : "");
}
Value::Value(const std::string& v) : _type(Type::STRING) {
    _field.strVal = new std::string(v);
}
Value::Value(std::string&& v) : _type(Type::STRING) {
    _field.strVal = new std::string(std::move(v));
}
Value::Value(const ValueVector& v) : _type(Type::VECTOR) {
    _field.vectorVal = new ValueVector(v);
}
Value::Value(ValueVector&& v) : _type(Type::VECTOR) {
    _field.vectorVal = new ValueVector(std::move(v));
}
Value::Value(const ValueMap& v) : _type(Type::MAP) {
    _field.mapVal = new ValueMap(v);
}
Value::Value(ValueMap&& v) : _type(Type::MAP) {
    _field.mapVal = new ValueMap(std::move(v));
}
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(v);
}
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

Value::Value(const Value& other) {
    copyFrom(other);
}

Value::Value(Value&& other) noexcept : _type(other._type), _field(other._field) {
    // The source must give up the pointer, or both destructors would delete the same object.
    other._type = Type::NONE;
    other._field = Field{};
}

Value::~Value() {
    clear();
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is finished before the old content is freed. That allows assigning a value from
        // inside its own container, as in v = v.asValueVector()[0], and leaves the target
        // unchanged if an allocation throws.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        clear();
        _type = other._type;
        _field = other._field;
        other._type = Type::NONE;
        other._field = Field{};
    }
    return *this;
}

// Overwrites _field without freeing it, so it may only be called on a value that owns nothing yet,
// as in the copy constructor. Nested values are cloned too, through the containers' own copy
// constructors.
void Value::copyFrom(const Value& other) {
    _type = other._type;
    switch (other._type) {
        case Type::STRING:
            _field.strVal = new std::string(*other._field.strVal);
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector(*other._field.vectorVal);
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap(*other._field.mapVal);
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey(*other._field.intKeyMapVal);
            break;
        default:
            // The remaining types own no heap memory, so the union is copied as it is.
            _field = other._field;
            break;
    }
}

void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // Back to the empty state, so a second clear() or the destructor finds nothing to delete.
    _type = Type::NONE;
    _field = Field{};
}

// Types must match before contents are compared: integer 1 differs from double 1.0 and from true.
// Containers compare element by element through this same operator.
bool Value::operator==(const Value& other) const {
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE:
            return true;
        case Type::BOOLEAN:
            return _field.boolVal == other._field.boolVal;
        case Type::INTEGER:
            return _field.intVal == other._field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal == other._field.unsignedVal;
        case Type::FLOAT:
            // Widening a float to double is exact, so no two different floats become equal here.
            return sameDouble(_field.floatVal, other._field.floatVal);
        case Type::DOUBLE:
            return sameDouble(_field.doubleVal, other._field.doubleVal);
        case Type::STRING:
            return *_field.strVal == *other._field.strVal;
        case Type::VECTOR:
            return *_field.vectorVal == *other._field.vectorVal;
        case Type::MAP:
            return *_field.mapVal == *other._field.mapVal;
        case Type::INT_KEY_MAP:
            return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    // Reached only if _type holds none of the listed values.
    return false;
}

bool Value::isNumber() const {
    return _type == Type::INTEGER || _type == Type::UNSIGNED || _type == Type::FLOAT || _type == Type::DOUBLE;
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::UNSIGNED:
            return _field.unsignedVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::STRING: {
            const std::string& s = *_field.strVal;
            // Only these exact spellings count as words; other text is true when it starts with a
            // nonzero number. So "1" and "0.5" are true, while "0", "on" and "" are false.
            if (s == "true" || s == "yes" || s == "TRUE" || s == "YES" || s == "True" || s == "Yes")
                return true;
            return parseLeadingNumber(s) != 0.0;
        }
        default:
            return false;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            // A double holds any 32-bit unsigned value exactly, so the clamp sees the true number:
            // 4000000000 gives 2147483647.
            return clampToInt<int>(static_cast<double>(_field.unsignedVal));
        case Type::FLOAT:
            return clampToInt<int>(_field.floatVal);
        case Type::DOUBLE:
            return clampToInt<int>(_field.doubleVal);
        case Type::STRING:
            // Reads numbers only: the string "true" gives 0 here although asBool() gives true.
            return clampToInt<int>(parseLeadingNumber(*_field.strVal));
        default:
            return 0;
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BOOLEAN:
            return _field.boolVal ? 1u : 0u;
        case Type::INTEGER:
            // A plain cast would wrap -1 to 4294967295.
            return _field.intVal < 0 ? 0u : static_cast<unsigned int>(_field.intVal);
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return clampToInt<unsigned int>(_field.floatVal);
        case Type::DOUBLE:
            return clampToInt<unsigned int>(_field.doubleVal);
        case Type::STRING:
            return clampToInt<unsigned int>(parseLeadingNumber(*_field.strVal));
        default:
            return 0u;
    }
}

float Value::asFloat() const {
    return static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::STRING:
            return parseLeadingNumber(*_field.strVal);
        default:
            return 0.0;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::UNSIGNED:
            return std::to_string(_field.unsignedVal);
        case Type::FLOAT:
            return numberText(_field.floatVal);
        case Type::DOUBLE:
            return numberText(_field.doubleVal);
        case Type::STRING:
            return *_field.strVal;
        default:
            // Empty values and containers have no plain text form; getDescription() writes those
            // out.
            return std::string();
    }
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : kEmptyVector;
}

// On a type mismatch the caller gets an empty scratch vector, not a new container inside this
// value, so what is written to it is not stored here. The scratch is shared by all values on the
// thread and emptied at each mismatched call, so don't hold on to the reference. The two map
// versions below follow the same rule.
ValueVector& Value::asValueVector() {
    if (_type == Type::VECTOR) return *_field.vectorVal;
    thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : kEmptyMap;
}

ValueMap& Value::asValueMap() {
    if (_type == Type::MAP) return *_field.mapVal;
    thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : kEmptyIntKeyMap;
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    thread_local ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}

// Text for people, built by recursion through the containers: a vector of 1 and "a" gives [1,
// "a"]. Quotes inside strings are not escaped, so the result is not meant to be parsed back.
std::string Value::getDescription() const {
    switch (_type) {
        case Type::NONE:
            return "null";
        case Type::STRING:
            return "\"" + *_field.strVal + "\"";
        case Type::VECTOR: {
            std::string out = "[";
            for (std::size_t i = 0; i < _field.vectorVal->size(); ++i) {
                if (i) out += ", ";
                out += (*_field.vectorVal)[i].getDescription();
            }
            return out + "]";
        }
        case Type::MAP: {
            // Sorted so descriptions are stable in test messages.
            std::map<std::string, const Value*> sorted;
            // Holds pointers into the map, so sorting copies the keys but no values.
            for (const auto& kv : *_field.mapVal) sorted[kv.first] = &kv.second;
            std::string out = "{";
            bool first = true;
            for (const auto& kv : sorted) {
                if (!first) out += ", ";
                first = false;
                out += kv.first + ": " + kv.second->getDescription();
            }
            return out + "}";
        }
        case Type::INT_KEY_MAP: {
            // Integer keys sort by number, so 2 comes before 10; as strings in the branch above,
            // "10" comes before "2".
            std::map<int, const Value*> sorted;
            for (const auto& kv : *_field.intKeyMapVal) sorted[kv.first] = &kv.second;
            std::string out = "{";
            bool first = true;
            for (const auto& kv : sorted) {
                if (!first) out += ", ";
                first = false;
                out += std::to_string(kv.first) + ": " + kv.second->getDescription();
            }
            return out + "}";
        }
        default:
            return asString();
    }
}

// Looks up without inserting, unlike operator[]. The result refers either to the element, and then
// lasts only as long as it stays in the map, or to the shared Value::Null. A key stored with an
// empty value looks the same as a missing one.
const Value& valueForKey(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace eng
