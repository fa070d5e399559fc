/*
 * Reads property list XML into Value trees and writes Value trees back as XML. Builder lets
 * pugixml parse the markup, then walks the nodes recursively and applies the stricter rules
 * itself: structure, references, number formats and depth. Its strict reading stops at the first
 * problem, while the salvage reading drops single entries of the root dict and records each loss.
 * Writer produces output that Builder accepts, choosing between text and Base64 by the same
 * character test Builder applies to input. The Plist functions at the end wrap the two and handle
 * error text and logging.
 */
#include "engine/base/Plist.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace eng {

namespace {

// The four characters XML treats as white space, independent of the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isSpace(c); });
}

// Text made only of white space gives an empty string, which the number parsers then refuse.
std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// <data> may wrap its Base64 with any XML whitespace and leave out the padding.
bool decodeData(const std::string& text, std::string& out) {
    std::string digits;
    digits.reserve(text.size() + 2);
    for (char c : text)
        if (!isSpace(c)) digits.push_back(c);
    // Padding is added only when there is none at all: "QUI" becomes "QUI=" and "QQ" becomes
    // "QQ==". A remainder of 1 is left alone, as no Base64 text ends that way.
    if (digits.find('=') == std::string::npos)
        while (digits.size() % 4 == 2 || digits.size() % 4 == 3) digits.push_back('=');
    std::vector<unsigned char> bytes;
    if (!Base64::decode(digits, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Picks the narrowest type that holds the number: 7 becomes an int, 3000000000 an unsigned int and
// 5000000000 a double. Text beyond long long fails, and so does anything left over after the
// digits, such as "12px".
bool parseInteger(const std::string& raw, Value& out) {
    std::string s = trimmed(raw);
    const char* p = s.data();
    const char* end = p + s.size();
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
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
    // Past this test the text is one optional sign and at least one digit, so a from_chars failure
    // below can only mean overflow. Malformed text is refused here rather than clamped.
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
    // The sign comes from the text because `v` is not set when from_chars overflows:
    // "-99999999999999999999" becomes INT_MIN.
    out = Value(negative ? INT_MIN : INT_MAX);
    return true;
}

// from_chars ignores the locale, so the decimal separator is always a point. The whole trimmed
// text must be used up, and a value out of double's range, such as "1e999", fails.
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

// Zero is not legal, so neither a raw zero byte nor "&#0;" can cut short the C strings pugixml
// hands out.
bool isLegalXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Where the bytes stop being XML characters (size when they never do).
std::size_t firstNonXmlChar(const char* bytes, std::size_t size, const char*& problem) {
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Printable ASCII skips the decoder. Tabs and line breaks take the long way, because
        // control characters need the legality check.
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t length;
        if (!Utf8::decode(bytes + i, size - i, cp, length)) {
            problem = "invalid UTF-8";
            return i;
        }
        if (!isLegalXmlChar(cp)) {
            problem = "illegal character";
            return i;
        }
        i += length;
    }
    return size;
}

// Writer uses this to decide whether a string can be written as text and a key can be written at
// all.
bool isXmlText(const std::string& text) {
    const char* problem = nullptr;
    return firstNonXmlChar(text.data(), text.size(), problem) == text.size();
}

// The references pugixml is asked to leave alone, so that an unknown or bare
// one is an error rather than text.
bool decodeReferences(const char* text, std::string& out, std::string& error) {
    // Copies the text up to each '&', decodes the reference and goes on after its ';'. For
    // "a&#x41;b" it appends "a", then code point 0x41 as "A", then "b". On failure `out` keeps
    // what was decoded so far.
    for (const char* p = text; *p; ++p) {
        const char* amp = std::strchr(p, '&');
        if (!amp) {
            out.append(p);
            return true;
        }
        out.append(p, amp);
        p = amp;
        // The search for ';' is bounded, so a bare '&' in a long text is reported as unterminated
        // instead of pairing with a distant semicolon. Names of up to 12 characters fit.
        const char* semi = p + 1;
        while (*semi && *semi != ';' && semi - p <= 12) ++semi;
        if (*semi != ';') {
            error = "unterminated entity reference";
            return false;
        }
        const std::string ref(p + 1, semi);
        if (ref == "amp") {
            out.push_back('&');
        } else if (ref == "lt") {
            out.push_back('<');
        } else if (ref == "gt") {
            out.push_back('>');
        } else if (ref == "quot") {
            out.push_back('"');
        } else if (ref == "apos") {
            out.push_back('\'');
        } else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::size_t first = hex ? 2 : 1;
            uint32_t cp = 0;
            auto result = std::from_chars(ref.data() + first, ref.data() + ref.size(), cp, hex ? 16 : 10);
            // Form is checked before range. On overflow from_chars still moves past all the
            // digits, so a huge number gets through here and is reported below as not a legal
            // character.
            if (first == ref.size() || result.ptr != ref.data() + ref.size()) {
                error = "bad character reference &" + ref + ";";
                return false;
            }
            if (result.ec != std::errc() || !isLegalXmlChar(cp)) {
                error = "character reference &" + ref + "; is not a legal character";
                return false;
            }
            Utf8::append(cp, out);
        } else {
            error = "unknown entity &" + ref + ";";
            return false;
        }
        // Leaves `p` on the semicolon; the loop's increment steps over it.
        p = semi;
    }
    return true;
}

// Only plain text can be blank. A CDATA section counts as content even if it holds nothing but
// spaces, so it is an error between elements.
bool isBlankNode(pugi::xml_node node) {
    if (node.type() != pugi::node_pcdata) return false;
    for (const char* p = node.value(); *p; ++p)
        if (!isSpace(*p)) return false;
    return true;
}

// pugixml reads the markup; what a property list allows is checked here.
// Whitespace text is kept (a <string> of spaces is a value) and references
// are decoded here (pugixml would keep an unknown one as text).
constexpr unsigned kParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment | pugi::parse_doctype) &
    ~pugi::parse_escapes;

// Marks where a broken document stops: the parser puts it inside whatever
// element was still open there.
constexpr char kBreakMark[] = "<tuppo-plist-break/>";
// Must stay equal to the element name inside kBreakMark, since isMark finds the mark by this name.
constexpr char kMarkName[] = "tuppo-plist-break";

// Reads one document, through either parseDocument or salvageDocument, called once. It borrows the
// caller's bytes, which must outlive it. Methods returning bool leave the reason for a false in
// `_message`.
class Builder {
public:
    Builder(const char* bytes, std::size_t size) : _bytes(bytes ? bytes : ""), _size(bytes ? size : 0) {
        // Stepping over the byte order mark here keeps `_bytes` the base of every offset used
        // later. Null input is treated as an empty document.
        if (_size >= 3 && std::memcmp(_bytes, "\xEF\xBB\xBF", 3) == 0) {
            _bytes += 3;
            _size -= 3;
        }
    }

    // The strict reading: broken markup is refused before the tree is looked at. The <plist>
    // wrapper is optional, and a bare value as root is read too, one level less deep.
    bool parseDocument(Value& out) {
        load();
        if (_broken) return breakError();
        pugi::xml_node root;
        if (!rootElement(root)) return false;
        if (std::strcmp(root.name(), "plist") == 0) {
            if (!checkAttributes(root)) return false;
            pugi::xml_node value;
            for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
                if (isBlankNode(child)) continue;
                if (child.type() != pugi::node_element) return error(child, "unexpected text");
                if (value) return error(child, "<plist> holds more than one value");
                value = child;
            }
            if (!value) return error(root, "<plist> holds no value");
            return parseValue(value, 2, out);
        }
        return parseValue(root, 1, out);
    }

    // The settings store's reading: a root dict, each of its entries kept or
    // left out on its own, integers clamped to int.
    bool salvageDocument(ValueMap& out, Plist::Salvage& report) {
        // A set `_salvage` also makes parseValue clamp integers instead of widening them.
        _salvage = &report;
        load();
        // Must come before rootElement, because markBreak may replace the document and nodes taken
        // earlier would then be invalid.
        if (_broken) markBreak();
        pugi::xml_node root;
        if (!rootElement(root, true)) return false;
        int depth = 1;
        if (std::strcmp(root.name(), "plist") == 0) {
            if (!checkAttributes(root)) return false;
            pugi::xml_node value;
            // Stops at the first value, so whatever follows it inside <plist> is not looked at,
            // unlike in parseDocument.
            for (pugi::xml_node child = root.first_child(); child && !value; child = child.next_sibling()) {
                if (isBlankNode(child)) continue;
                // The mark is itself an element, so it has to be recognised before the node is
                // accepted as the value.
                if (isMark(child)) return breakError();
                if (child.type() != pugi::node_element) return error(child, "unexpected text");
                value = child;
            }
            if (!value) return error(root, "<plist> holds no value");
            root = value;
            depth = 2;
        }
        if (std::strcmp(root.name(), "dict") != 0) return error(root, "the root is not a dict");
        // From here on problems cost entries, not the document: the result is true even if the
        // report lists every entry as dropped.
        salvageDict(root, depth, out);
        return true;
    }

    const std::string& message() const { return _message; }

private:
    // Reads the markup up to the first byte that is not an XML character; a
    // break (bad bytes or bad markup) is remembered with its place.
    void load() {
        const char* problem = nullptr;
        const std::size_t valid = firstNonXmlChar(_bytes, _size, problem);
        pugi::xml_parse_result result =
            _document.load_buffer(_bytes, valid, kParseOptions, pugi::encoding_utf8);
        // Only the bytes before the first bad one reach pugixml, so markup that parses well can
        // still belong to a broken document.
        _broken = !result || valid < _size;
        _validBytes = valid;
        _breakAt = valid;
        if (!result) _breakAt = std::min(valid, static_cast<std::size_t>(result.offset));
        // A bad byte takes precedence, because cutting the text there usually makes pugixml
        // complain too, about elements that are merely left open.
        _breakMessage = valid < _size ? problem : result.description();
    }

    int lineAt(std::size_t offset) const {
        return 1 + static_cast<int>(std::count(_bytes, _bytes + std::min(offset, _size), '\n'));
    }

    // Keeps the first message only, so callers further up cannot cover the original cause. It
    // returns false so that checks can end with `return error(...)`.
    bool fail(std::size_t offset, const std::string& message) {
        if (_message.empty()) _message = "line " + std::to_string(lineAt(offset)) + ": " + message;
        return false;
    }

    bool error(pugi::xml_node node, const std::string& message) {
        const std::ptrdiff_t offset = node.offset_debug();
        return fail(offset > 0 ? static_cast<std::size_t>(offset) : 0, message);
    }

    bool breakError() { return fail(_breakAt, _breakMessage); }

    // Exactly one root element: no other text, no DOCTYPE after it. The
    // settings store's reading stops at the root's end and looks no further.
    bool rootElement(pugi::xml_node& root, bool onlyUpToTheRoot = false) {
        for (pugi::xml_node child = _document.first_child(); child; child = child.next_sibling()) {
            if (root && onlyUpToTheRoot) break;
            if (isBlankNode(child)) continue;
            if (isMark(child)) return breakError();
            // A DOCTYPE is skipped before the root and refused after it.
            if (child.type() == pugi::node_doctype) {
                if (root) return error(child, "DOCTYPE after the root element");
                continue;
            }
            if (child.type() != pugi::node_element) return error(child, "text outside the root element");
            if (root) return error(child, "content after the root value");
            root = child;
        }
        if (!root) return fail(_size, "no root element");
        return true;
    }

    // Reads the document again up to its break, with a mark at the break:
    // the mark's ancestors are the elements that were never closed, the rest
    // was read in full. A break inside a tag, comment or CDATA section moves
    // the mark back to the markup's start; a few tries at most.
    void markBreak() {
        // pugixml places an error on the last byte it read; that byte is still the document's own.
        std::size_t cut = std::min(_breakAt + 1, _validBytes);
        // Each round parses the shortened text with the mark appended and succeeds when the mark
        // is the deepest last node. Text ending in `<key>a</ke` swallows the mark, so it is cut
        // back to `<key>a`, where the mark lands inside the open <key>.
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string text(_bytes, cut);
            text += kBreakMark;
            pugi::xml_document marked;
            // The result is not checked: elements still open make this parse fail too, and the
            // partial tree pugixml leaves behind is what is needed.
            marked.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
            pugi::xml_node last = marked;
            while (last.last_child()) last = last.last_child();
            if (isMark(last)) {
                _document = std::move(marked);
                _marked = true;
                return;
            }
            while (cut > 0 && _bytes[cut - 1] != '<') --cut;
            if (cut == 0) break;
            // Drops the '<' as well, so the next round ends just before that tag.
            --cut;
        }
        // No clean place for the mark: the last element read and all around it count as open.
        pugi::xml_node last = _document;
        while (last.last_child()) last = last.last_child();
        // Text cannot hold children, so the mark goes into the element around it. In an empty
        // document there is no parent and nothing is appended.
        if (last.type() != pugi::node_element) last = last.parent();
        if (last) last.append_child(kMarkName);
        _marked = true;
    }

    static bool isMark(pugi::xml_node node) {
        return node.type() == pugi::node_element && std::strcmp(node.name(), kMarkName) == 0;
    }

    // Which child of `parent` holds the break (null when `parent` was read in full).
    pugi::xml_node openChild(pugi::xml_node parent) const {
        // The break lies on the path of last children from the document down. Climbing from its
        // end until the parent matches gives the entry that was cut off, or the mark itself when
        // it sits directly in `parent`. If `parent` is not on that path the climb ends in null.
        if (!_marked) return pugi::xml_node();
        pugi::xml_node node = _document;
        while (node.last_child()) node = node.last_child();
        for (; node; node = node.parent())
            if (node.parent() == parent) return node;
        return pugi::xml_node();
    }

    // Text content of an element that holds no elements.
    bool readContent(pugi::xml_node element, std::string& out) {
        // The content may come in several pieces, which are joined in order. Plain text has its
        // references decoded, while CDATA is taken literally: "&amp;" inside it stays five
        // characters.
        out.clear();
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            switch (child.type()) {
                case pugi::node_pcdata: {
                    std::string problem;
                    if (!decodeReferences(child.value(), out, problem)) return error(child, problem);
                    break;
                }
                case pugi::node_cdata:
                    out += child.value();
                    break;
                case pugi::node_element:
                    if (isMark(child)) return breakError();
                    return error(child,
                                 "<" + std::string(child.name()) + "> inside <" + element.name() + ">");
                default:
                    break;
            }
        }
        return true;
    }

    // Attribute values are decoded only to catch bad references and are then thrown away; no
    // attribute affects the parsed value.
    bool checkAttributes(pugi::xml_node element) {
        if (!element.first_attribute()) return true;
        std::string decoded, problem;
        for (pugi::xml_attribute attribute : element.attributes()) {
            decoded.clear();
            if (!decodeReferences(attribute.value(), decoded, problem)) return error(element, problem);
        }
        return true;
    }

    // Moves the pending message into the report and clears it, since fail would otherwise ignore
    // the next entry's error. Call it only in the salvage reading and after an error has been
    // recorded.
    void drop(const std::string& what) {
        _salvage->dropped.push_back(what + " (" + _message + ")");
        _message.clear();
    }

    // Ends the reading with a single report line that gives the place and cause of the break.
    void dropRest() {
        if (_message.empty()) breakError();
        drop("everything from there on");
    }

    // Entries of the root dict; a break in the XML itself ends the reading
    // with the entries before it.
    void salvageDict(pugi::xml_node dict, int depth, ValueMap& map) {
        const pugi::xml_node open = openChild(dict);
        pugi::xml_node child = dict.first_child();
        auto nextSignificant = [&](pugi::xml_node from) {
            pugi::xml_node n = from;
            while (n && isBlankNode(n)) n = n.next_sibling();
            return n;
        };
        while ((child = nextSignificant(child))) {
            // The open child was only partly read, so neither it nor anything behind it can be
            // used. When the dict was read in full `open` is null and never equals a child.
            if (child == open) return dropRest();
            if (child.type() != pugi::node_element) {
                error(child, "unexpected text");
                drop("text between entries");
                child = child.next_sibling();
                continue;
            }
            if (std::strcmp(child.name(), "key") != 0) {
                error(child, "<" + std::string(child.name()) + "> without a <key>");
                drop("a value without a key");
                child = child.next_sibling();
                continue;
            }
            std::string key;
            if (!checkAttributes(child) || !readContent(child, key)) {
                // Only the key is skipped here. Its value comes up in the next round and is
                // reported on its own as a value without a key.
                drop("an unreadable key");
                child = child.next_sibling();
                continue;
            }
            // Cut to 40 bytes to keep report lines short; the map below still uses the full key.
            const std::string shown = "\"" + key.substr(0, 40) + "\"";
            pugi::xml_node value = nextSignificant(child.next_sibling());
            // The key was read in full but its value holds the break, so the entry is lost with
            // the rest.
            if (value == open && value) return dropRest();
            if (!value) {
                error(child, "no value");
                drop(shown);
                if (open) dropRest();
                return;
            }
            if (value.type() != pugi::node_element) {
                error(value, "unexpected text");
                drop(shown);
                child = value.next_sibling();
                continue;
            }
            if (std::strcmp(value.name(), "key") == 0) {
                error(value, "no value");
                drop(shown);
                // Two keys in a row: the first is dropped and the second is taken up as the key of
                // the next entry, so one missing value does not shift the pairs after it.
                child = value;
                continue;
            }
            // Clamped integers are reported under this root entry's key, even if they sit deep
            // inside its value.
            _currentKey = key;
            Value parsed;
            // The value is parsed strictly apart from integers, so one bad element inside a nested
            // dict or array drops the whole root entry.
            if (!parseValue(value, depth + 1, parsed)) {
                drop(shown);
            } else {
                // A repeated key replaces the earlier value.
                map[key] = std::move(parsed);
            }
            child = value.next_sibling();
        }
        if (open) dropRest();
    }

    // `depth` counts elements from the document, the root being 1.
    bool parseValue(pugi::xml_node node, int depth, Value& out) {
        // Checked before descending, which bounds the recursion through parseDict and parseArray.
        // Leaf elements count as a level too.
        if (depth > Plist::kMaxDepth + 1)
            return error(node, "elements nested deeper than " + std::to_string(Plist::kMaxDepth + 1));
        // Without this the mark would be reported as an unknown element instead of the real cause
        // of the break.
        if (isMark(node)) return breakError();
        if (!checkAttributes(node)) return false;
        const std::string element = node.name();
        // Containers branch off before readContent, which refuses child elements.
        if (element == "dict") return parseDict(node, depth, out);
        if (element == "array") return parseArray(node, depth, out);
        std::string content;
        if (!readContent(node, content)) return false;
        // Dates are not interpreted; they stay the text as written.
        if (element == "string" || element == "date") {
            out = Value(std::move(content));
        } else if (element == "integer" && _salvage) {
            bool clamped = false;
            if (!parseClampedInteger(content, out, clamped))
                return error(node, "bad integer '" + content.substr(0, 40) + "'");
            if (clamped) _salvage->clamped.push_back(_currentKey);
        } else if (element == "integer") {
            if (!parseInteger(content, out))
                return error(node, "bad integer '" + content.substr(0, 40) + "'");
        } else if (element == "real") {
            if (!parseReal(content, out)) return error(node, "bad real '" + content.substr(0, 40) + "'");
        } else if (element == "true" || element == "false") {
            // White space between the tags is accepted, so `<true> </true>` is still true.
            if (!isBlank(content)) return error(node, "text inside <" + element + "/>");
            out = Value(element == "true");
        } else if (element == "data") {
            std::string bytes;
            if (!decodeData(content, bytes)) return error(node, "bad Base64 in <data>");
            // The bytes are stored in a std::string just like the text of <string>, so the Value
            // does not show which element it came from.
            out = Value(std::move(bytes));
        } else {
            return error(node, "unknown element <" + element + ">");
        }
        return true;
    }

    // Expects pairs of <key> and value with blank text between them. Any bad entry fails the whole
    // dict, and `out` is assigned only once all of them are read. With a repeated key the last
    // value wins.
    bool parseDict(pugi::xml_node dict, int depth, Value& out) {
        ValueMap map;
        pugi::xml_node child = dict.first_child();
        while (child) {
            if (isBlankNode(child)) {
                child = child.next_sibling();
                continue;
            }
            if (child.type() != pugi::node_element) return error(child, "unexpected text");
            if (isMark(child)) return breakError();
            if (std::strcmp(child.name(), "key") != 0)
                return error(child, "expected <key> in <dict>, found <" + std::string(child.name()) + ">");
            std::string key;
            if (!checkAttributes(child) || !readContent(child, key)) return false;
            pugi::xml_node value = child.next_sibling();
            while (value && isBlankNode(value)) value = value.next_sibling();
            if (!value) return error(child, "<key>" + key.substr(0, 40) + "</key> has no value");
            if (value.type() != pugi::node_element) return error(value, "unexpected text");
            Value parsed;
            if (!parseValue(value, depth + 1, parsed)) return false;
            map[key] = std::move(parsed);
            // Continues after the value, so the loop always starts a round at a key.
            child = value.next_sibling();
        }
        out = Value(std::move(map));
        return true;
    }

    // Order is kept, and one bad item fails the whole array without touching `out`.
    bool parseArray(pugi::xml_node array, int depth, Value& out) {
        ValueVector vector;
        for (pugi::xml_node child = array.first_child(); child; child = child.next_sibling()) {
            if (isBlankNode(child)) continue;
            if (child.type() != pugi::node_element) return error(child, "unexpected text");
            Value value;
            if (!parseValue(child, depth + 1, value)) return false;
            vector.push_back(std::move(value));
        }
        out = Value(std::move(vector));
        return true;
    }

    // Borrowed from the caller, after any byte order mark; never freed here.
    const char* _bytes;
    std::size_t _size;
    // Owns every node the methods pass around.
    pugi::xml_document _document;
    bool _broken = false;
    std::size_t _validBytes = 0;
    // Offset into `_bytes` of the first problem, be it a bad byte or bad markup; meaningful only
    // when `_broken` is set.
    std::size_t _breakAt = 0;
    std::string _breakMessage;
    bool _marked = false;
    std::string _message;
    // Null in the strict reading; otherwise the caller's report.
    Plist::Salvage* _salvage = nullptr;
    std::string _currentKey;
};

// --- writing ---

void appendEscaped(const std::string& text, std::string& out) {
    // Quotes need no escaping because the text only ever goes between tags, not into attributes.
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
            // A raw carriage return would be read back as a line feed, since XML parsers normalise
            // line ends; the reference keeps it.
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
                break;
        }
    }
}

// Builds the document in `_out` by recursion over the Value, indenting two spaces per level. Use a
// fresh Writer for each document, as run moves the text out and the count of skipped keys is not
// reset.
class Writer {
public:
    std::string run(const Value& root) {
        _out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        // A <plist> without a value would be refused by parseDocument, so a null root is written
        // as an empty dict.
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
        // Bytes that XML cannot carry, such as a zero byte or invalid UTF-8, go out as Base64.
        // decodeData turns them back into the same string.
        if (isXmlText(s)) {
            _out += "<string>";
            appendEscaped(s, _out);
            _out += "</string>\n";
        } else {
            _out += "<data>" + Base64::encode(s) + "</data>\n";
        }
    }

    void writeEntry(const std::string& key, const Value& value, int depth) {
        // Null entries are left out together with their key, so they do not come back as empty
        // strings.
        if (value.isNull()) return;
        // A key has no Base64 form to fall back on, so the entry is skipped and counted for the
        // log line in run.
        if (!isXmlText(key)) {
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
            // Reached only for array items, since run and writeEntry deal with null before calling
            // write. The empty string keeps the later items at their index.
            case Value::Type::NONE:
                writeString("", depth);
                break;
            case Value::Type::BOOLEAN:
                indent(depth);
                _out += v.asBool() ? "<true/>\n" : "<false/>\n";
                break;
            // Both share one element; parseInteger restores the type from the size, so 3000000000
            // comes back unsigned.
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
                // Sorting by key makes the output the same for equal maps, whatever order the map
                // iterates in. The pointers avoid copying the values and stay valid because `v` is
                // not changed meanwhile.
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
                // Sorted as numbers, so 2 comes before 10. The keys are written as text, and
                // reading the file back gives a dict with string keys.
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

// `out` is cleared at the start and filled only on success, so a failure leaves it empty rather
// than half read. `error` is empty exactly when the result is true.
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

// False means that no root dict could be reached, and `out` is then empty. Losses inside the dict
// still return true, so callers have to look at `report` to learn of them.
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
    // Well-formed XML with another kind of root is logged here, as parse accepts any value. The
    // caller cannot tell this case from an empty dict.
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
    // Moves the items out of the local tree instead of copying them.
    return std::move(root.asValueVector());
}

std::string Plist::serialize(const Value& root) {
    return Writer().run(root);
}

std::string Plist::serialize(const ValueMap& root) {
    // Wraps a copy of the map in a Value, so the caller's map is left as it was.
    return Writer().run(Value(root));
}

}  // namespace eng
