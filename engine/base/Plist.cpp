#include "engine/base/Plist.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>

#include "engine/base/Log.h"
#include "engine/base/XmlReader.h"

namespace eng {

namespace {

using Event = XmlReader::Event;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isSpace(c); });
}

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Whitespace anywhere is ignored; padding is optional but must come last.
bool decodeBase64(const std::string& text, std::string& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0, digits = 0, padding = 0;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padding > 0) return false;
        ++digits;
        acc = (acc << 6) | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    if (digits % 4 == 1 || padding > 2) return false;
    if (padding > 0 && (digits + padding) % 4 != 0) return false;
    return true;
}

std::string encodeBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool parseInteger(const std::string& raw, Value& out) {
    std::string s = trimmed(raw);
    const char* p = s.data();
    const char* end = p + s.size();
    if (p < end && *p == '+') ++p;
    if (p == end) return false;
    long long v = 0;
    auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc() || result.ptr != end) return false;
    if (v >= INT_MIN && v <= INT_MAX) {
        out = Value(static_cast<int>(v));
    } else if (v > INT_MAX && v <= static_cast<long long>(UINT_MAX)) {
        out = Value(static_cast<unsigned int>(v));
    } else {
        out = Value(static_cast<double>(v));
    }
    return true;
}

// An integer written in digits that int cannot hold becomes the nearest int.
bool parseClampedInteger(const std::string& raw, Value& out, bool& clamped) {
    clamped = false;
    std::string s = trimmed(raw);
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size() || !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                                      [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const bool negative = s[0] == '-';
    long long v = 0;
    auto result = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);
    if (result.ec == std::errc() && v >= INT_MIN && v <= INT_MAX) {
        out = Value(static_cast<int>(v));
        return true;
    }
    clamped = true;
    out = Value(negative ? INT_MIN : INT_MAX);
    return true;
}

bool parseReal(const std::string& raw, Value& out) {
    std::string s = trimmed(raw);
    const char* p = s.data();
    const char* end = p + s.size();
    if (p < end && *p == '+') ++p;
    if (p == end) return false;
    double v = 0.0;
    auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc() || result.ptr != end) return false;
    out = Value(v);
    return true;
}

class Builder {
public:
    Builder(const char* bytes, std::size_t size) : _reader(bytes, size, Plist::kMaxDepth + 1) {}

    // The settings store's reading: a root dict, each of its entries kept or
    // left out on its own, integers clamped to int.
    bool salvageDocument(ValueMap& out, Plist::Salvage& report) {
        _salvage = &report;
        Event ev;
        if (!nextSignificant(ev)) return false;
        if (ev != Event::StartElement) return error("no root element");
        if (_reader.name() == "plist") {
            if (!nextSignificant(ev)) return false;
            if (ev != Event::StartElement) return error("<plist> holds no value");
        }
        if (_reader.name() != "dict") return error("the root is not a dict");
        salvageDict(out);
        return true;
    }

    bool parseDocument(Value& out) {
        Event ev;
        if (!nextSignificant(ev)) return false;
        if (ev != Event::StartElement) return error("no root element");
        if (_reader.name() == "plist") {
            if (!nextSignificant(ev)) return false;
            if (ev != Event::StartElement) return error("<plist> holds no value");
            if (!parseValue(out)) return false;
            if (!nextSignificant(ev)) return false;
            if (ev != Event::EndElement) return error("<plist> holds more than one value");
        } else if (!parseValue(out)) {
            return false;
        }
        if (!nextSignificant(ev)) return false;
        if (ev != Event::EndDocument) return error("content after the root value");
        return true;
    }

    const std::string& message() const { return _message; }

private:
    bool error(const std::string& message) {
        if (_message.empty()) _message = "line " + std::to_string(_reader.line()) + ": " + message;
        return false;
    }

    // Next event that is not blank text; other text between elements is an error.
    bool nextSignificant(Event& ev) {
        while (true) {
            ev = _reader.next();
            if (ev == Event::Error) {
                if (_message.empty()) _message = _reader.errorMessage();
                return false;
            }
            if (ev != Event::Text) return true;
            if (!isBlank(_reader.text())) return error("unexpected text");
        }
    }

    // Text content up to the end tag of the current element; no child elements.
    bool readContent(std::string& out) {
        out.clear();
        std::string element = _reader.name();
        while (true) {
            Event ev = _reader.next();
            switch (ev) {
                case Event::Text:
                    out += _reader.text();
                    break;
                case Event::EndElement:
                    return true;
                case Event::StartElement:
                    return error("<" + _reader.name() + "> inside <" + element + ">");
                case Event::Error:
                    if (_message.empty()) _message = _reader.errorMessage();
                    return false;
                case Event::EndDocument:
                    return error("document ends inside <" + element + ">");
            }
        }
    }

    bool structural() const { return !_reader.errorMessage().empty(); }

    // Reads on to the end of the element that holds depth `depth`'s children.
    bool skipTo(int depth) {
        while (_reader.depth() > depth) {
            Event ev = _reader.next();
            if (ev == Event::Error || ev == Event::EndDocument) return false;
        }
        return true;
    }

    void drop(const std::string& what) {
        _salvage->dropped.push_back(what + " (" + _message + ")");
        _message.clear();
    }

    // Called with the root <dict> just read. Stops at a break in the XML
    // itself, keeping the entries read before it.
    void salvageDict(ValueMap& map) {
        const int depth = _reader.depth();
        Event ev;
        bool atKey = false;  // a <key> already read where a value should have been
        while (true) {
            if (!atKey) {
                if (!nextSignificant(ev)) {
                    if (structural()) return dropRest();
                    drop("text between entries");
                    continue;
                }
                if (ev == Event::EndElement || ev == Event::EndDocument) return;
                if (_reader.name() != "key") {
                    error("<" + _reader.name() + "> without a <key>");
                    drop("a value without a key");
                    if (!skipTo(depth)) return dropRest();
                    continue;
                }
            }
            atKey = false;
            std::string key;
            if (!readContent(key)) {
                if (structural()) return dropRest();
                drop("an unreadable key");
                if (!skipTo(depth)) return dropRest();
                continue;
            }
            const std::string shown = "\"" + key.substr(0, 40) + "\"";
            if (!nextSignificant(ev)) {
                if (structural()) return dropRest();
                drop(shown);
                if (!skipTo(depth)) return dropRest();
                continue;
            }
            if (ev != Event::StartElement) {
                error("no value");
                drop(shown);
                return;
            }
            if (_reader.name() == "key") {
                error("no value");
                drop(shown);
                atKey = true;
                continue;
            }
            _currentKey = key;
            Value value;
            if (!parseValue(value)) {
                if (structural()) return dropRest();
                drop(shown);
                if (!skipTo(depth)) return dropRest();
                continue;
            }
            map[key] = std::move(value);
        }
    }

    void dropRest() {
        if (_message.empty()) _message = _reader.errorMessage();
        drop("everything from there on");
    }

    // Called with the value's start tag just read.
    bool parseValue(Value& out) {
        std::string element = _reader.name();
        if (element == "dict") return parseDict(out);
        if (element == "array") return parseArray(out);
        std::string content;
        if (!readContent(content)) return false;
        if (element == "string" || element == "date") {
            out = Value(std::move(content));
        } else if (element == "integer" && _salvage) {
            bool clamped = false;
            if (!parseClampedInteger(content, out, clamped))
                return error("bad integer '" + content.substr(0, 40) + "'");
            if (clamped) _salvage->clamped.push_back(_currentKey);
        } else if (element == "integer") {
            if (!parseInteger(content, out)) return error("bad integer '" + content.substr(0, 40) + "'");
        } else if (element == "real") {
            if (!parseReal(content, out)) return error("bad real '" + content.substr(0, 40) + "'");
        } else if (element == "true" || element == "false") {
            if (!isBlank(content)) return error("text inside <" + element + "/>");
            out = Value(element == "true");
        } else if (element == "data") {
            std::string bytes;
            if (!decodeBase64(content, bytes)) return error("bad Base64 in <data>");
            out = Value(std::move(bytes));
        } else {
            return error("unknown element <" + element + ">");
        }
        return true;
    }

    bool parseDict(Value& out) {
        ValueMap map;
        Event ev;
        while (true) {
            if (!nextSignificant(ev)) return false;
            if (ev == Event::EndElement) break;
            if (ev != Event::StartElement || _reader.name() != "key")
                return error("expected <key> in <dict>, found <" + _reader.name() + ">");
            std::string key;
            if (!readContent(key)) return false;
            if (!nextSignificant(ev)) return false;
            if (ev != Event::StartElement) return error("<key>" + key.substr(0, 40) + "</key> has no value");
            Value value;
            if (!parseValue(value)) return false;
            map[key] = std::move(value);
        }
        out = Value(std::move(map));
        return true;
    }

    bool parseArray(Value& out) {
        ValueVector vector;
        Event ev;
        while (true) {
            if (!nextSignificant(ev)) return false;
            if (ev == Event::EndElement) break;
            Value value;
            if (!parseValue(value)) return false;
            vector.push_back(std::move(value));
        }
        out = Value(std::move(vector));
        return true;
    }

    XmlReader _reader;
    std::string _message;
    Plist::Salvage* _salvage = nullptr;
    std::string _currentKey;
};

// --- writing ---

void appendEscaped(const std::string& text, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
                break;
        }
    }
}

class Writer {
public:
    std::string run(const Value& root) {
        _out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        if (root.isNull()) {
            _out += "<dict>\n</dict>\n";
        } else {
            write(root, 0);
        }
        _out += "</plist>\n";
        if (_skippedKeys > 0) log("plist: left out %d key(s) that are not valid XML text", _skippedKeys);
        return std::move(_out);
    }

private:
    void indent(int depth) { _out.append(static_cast<std::size_t>(depth) * 2, ' '); }

    void writeString(const std::string& s, int depth) {
        indent(depth);
        if (XmlReader::isXmlText(s)) {
            _out += "<string>";
            appendEscaped(s, _out);
            _out += "</string>\n";
        } else {
            _out += "<data>" + encodeBase64(s) + "</data>\n";
        }
    }

    void writeEntry(const std::string& key, const Value& value, int depth) {
        if (value.isNull()) return;
        if (!XmlReader::isXmlText(key)) {
            ++_skippedKeys;
            return;
        }
        indent(depth);
        _out += "<key>";
        appendEscaped(key, _out);
        _out += "</key>\n";
        write(value, depth);
    }

    void write(const Value& v, int depth) {
        switch (v.getType()) {
            case Value::Type::NONE:
                writeString("", depth);
                break;
            case Value::Type::BOOLEAN:
                indent(depth);
                _out += v.asBool() ? "<true/>\n" : "<false/>\n";
                break;
            case Value::Type::INTEGER:
            case Value::Type::UNSIGNED:
                indent(depth);
                _out += "<integer>" + v.asString() + "</integer>\n";
                break;
            case Value::Type::FLOAT:
            case Value::Type::DOUBLE:
                indent(depth);
                _out += "<real>" + v.asString() + "</real>\n";
                break;
            case Value::Type::STRING:
                writeString(v.asString(), depth);
                break;
            case Value::Type::VECTOR: {
                const ValueVector& items = v.asValueVector();
                indent(depth);
                if (items.empty()) {
                    _out += "<array/>\n";
                    break;
                }
                _out += "<array>\n";
                for (const Value& item : items) write(item, depth + 1);
                indent(depth);
                _out += "</array>\n";
                break;
            }
            case Value::Type::MAP: {
                std::map<std::string, const Value*> sorted;
                for (const auto& kv : v.asValueMap()) sorted[kv.first] = &kv.second;
                indent(depth);
                _out += "<dict>\n";
                for (const auto& kv : sorted) writeEntry(kv.first, *kv.second, depth + 1);
                indent(depth);
                _out += "</dict>\n";
                break;
            }
            case Value::Type::INT_KEY_MAP: {
                std::map<int, const Value*> sorted;
                for (const auto& kv : v.asIntKeyMap()) sorted[kv.first] = &kv.second;
                indent(depth);
                _out += "<dict>\n";
                for (const auto& kv : sorted) writeEntry(std::to_string(kv.first), *kv.second, depth + 1);
                indent(depth);
                _out += "</dict>\n";
                break;
            }
        }
    }

    std::string _out;
    int _skippedKeys = 0;
};

}  // namespace

bool Plist::tryParse(const char* bytes, std::size_t size, Value& out, std::string& error) {
    out.clear();
    Builder builder(bytes, size);
    Value result;
    if (!builder.parseDocument(result)) {
        error = builder.message();
        return false;
    }
    out = std::move(result);
    error.clear();
    return true;
}

bool Plist::parseDictionaryKeepingReadable(const char* bytes, std::size_t size, ValueMap& out,
                                           Salvage& report, std::string& error) {
    out.clear();
    report = Salvage();
    Builder builder(bytes, size);
    if (!builder.salvageDocument(out, report)) {
        error = builder.message();
        out.clear();
        return false;
    }
    error.clear();
    return true;
}

bool Plist::parse(const char* bytes, std::size_t size, Value& out, const std::string& sourceName) {
    std::string error;
    if (tryParse(bytes, size, out, error)) return true;
    log("plist: %s: %s", sourceName.c_str(), error.c_str());
    return false;
}

ValueMap Plist::parseDictionary(const char* bytes, std::size_t size, const std::string& sourceName) {
    Value root;
    if (!parse(bytes, size, root, sourceName)) return ValueMap();
    if (root.getType() != Value::Type::MAP) {
        log("plist: %s: the root is not a dict", sourceName.c_str());
        return ValueMap();
    }
    return std::move(root.asValueMap());
}

ValueVector Plist::parseArray(const char* bytes, std::size_t size, const std::string& sourceName) {
    Value root;
    if (!parse(bytes, size, root, sourceName)) return ValueVector();
    if (root.getType() != Value::Type::VECTOR) {
        log("plist: %s: the root is not an array", sourceName.c_str());
        return ValueVector();
    }
    return std::move(root.asValueVector());
}

std::string Plist::serialize(const Value& root) {
    return Writer().run(root);
}

std::string Plist::serialize(const ValueMap& root) {
    return Writer().run(Value(root));
}

}  // namespace eng
