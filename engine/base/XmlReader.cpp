/*
 * Turns an XML byte buffer into a stream of events, one for each next() call. A single cursor,
 * _pos, moves forward through memory that the reader points at but does not copy, so the buffer
 * must outlive the reader. next() looks at the bytes under the cursor, hands start tags to
 * readTag() and character data to readText(), and deals with end tags itself. The names of open
 * elements wait on _stack, against which each end tag is matched. The first problem is latched by
 * fail(), and from then on next() returns nothing but Error.
 */
#include "engine/base/XmlReader.h"

#include <cstdint>
#include <cstring>

namespace eng {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes an unsigned char because the 0x80 test could not match a negative plain char. Bytes from
// 0x80 up count as name characters, so a multi-byte name is taken whole without being decoded.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Leaves out the control characters other than tab, LF and CR, the surrogate range D800 to DFFF,
// and FFFE and FFFF. Zero is refused too, so "&#0;" is an error.
bool isLegalChar(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Expects a code point that isLegalChar() has accepted, as it makes no check of its own. For
// example 0xE9 takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Takes the payload bits of the lead byte, then shifts in six bits per continuation byte. For E2
// 82 AC, cp goes from 2 to 0x82 to 0x20AC and the result is 3. When it returns 0, cp may hold a
// partial value and must not be used.
std::size_t XmlReader::decodeUtf8(const char* p, std::size_t available, uint32_t& cp) {
    if (available == 0) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    unsigned char c = s[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t length;
    // Range allowed for the next continuation byte. Some lead bytes narrow it for the second byte
    // only: E0 and F0 to refuse overlong forms, F4 to stay within 10FFFF. C0 and C1 could only
    // start overlong forms, so no branch takes them.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid, and no byte past the end is read.
    if (available < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char cc = s[i];
        if (cc < lo || cc > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (cc & 0x3F);
    }
    return length;
}

// Empty text passes. Markup characters such as '<' and '&' pass as well, so the caller still has
// to escape them.
bool XmlReader::isXmlText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = 0;
        std::size_t n = decodeUtf8(text.data() + i, text.size() - i, cp);
        if (n == 0 || !isLegalChar(cp)) return false;
        i += n;
    }
    return true;
}

// Null data becomes an empty buffer, for which next() reports a missing root element. A UTF-8 byte
// order mark is stepped over here, since next() would otherwise take it for text outside the root.
XmlReader::XmlReader(const char* data, std::size_t size, int maxDepth)
    : _data(data ? data : ""), _size(data ? size : 0), _maxDepth(maxDepth) {
    if (_size >= 3 && std::memcmp(_data, "\xEF\xBB\xBF", 3) == 0) _pos = 3;
}

// Counts from the start of the buffer on each call, so the cost grows with the position; keep it
// out of per-event work on large files. Only LF is counted, which makes a CRLF pair one line.
int XmlReader::line() const {
    int n = 1;
    for (std::size_t i = 0; i < _pos && i < _size; ++i)
        if (_data[i] == '\n') ++n;
    return n;
}

// Keeps the first message and ignores later ones. The line number comes from _pos at the moment of
// the call, so move the cursor only after a possible failure if the message is to point at the
// cause.
XmlReader::Event XmlReader::fail(const std::string& message) {
    if (!_failed) {
        _failed = true;
        _error = "line " + std::to_string(line()) + ": " + message;
    }
    return Event::Error;
}

// Leaves _pos alone when the terminator is not found, so the error names the line where the search
// began.
bool XmlReader::skipPast(const char* terminator) {
    std::size_t n = std::strlen(terminator);
    const void* hit = ::memmem(_data + _pos, _size - _pos, terminator, n);
    if (!hit) return false;
    _pos = static_cast<std::size_t>(static_cast<const char*>(hit) - _data) + n;
    return true;
}

void XmlReader::skipSpaces() {
    while (!atEnd() && isSpace(_data[_pos])) ++_pos;
}

bool XmlReader::readName(std::string& out) {
    out.clear();
    if (atEnd() || !isNameStart(static_cast<unsigned char>(_data[_pos]))) return false;
    std::size_t begin = _pos;
    while (!atEnd() && isNameChar(static_cast<unsigned char>(_data[_pos]))) ++_pos;
    out.assign(_data + begin, _pos - begin);
    return true;
}

// Appends one character or reference at _pos, checking UTF-8 and legal
// characters and folding CR/CRLF into LF as XML requires.
bool XmlReader::appendChar(std::string& out, bool decodeReferences) {
    char c = _data[_pos];
    if (c == '&' && decodeReferences) return decodeReference(out);
    if (c == '\r') {
        out += '\n';
        ++_pos;
        if (!atEnd() && _data[_pos] == '\n') ++_pos;
        return true;
    }
    // Decoding serves only as a check here; the original bytes are copied unchanged. Each false
    // return in this method has already gone through fail(), so callers can return Event::Error
    // directly.
    uint32_t cp = 0;
    std::size_t n = decodeUtf8(_data + _pos, _size - _pos, cp);
    if (n == 0) {
        fail("invalid UTF-8");
        return false;
    }
    if (!isLegalChar(cp)) {
        fail("illegal character");
        return false;
    }
    out.append(_data + _pos, n);
    _pos += n;
    return true;
}

// Moves _pos only on success, so an error is reported at the '&'. The search for ';' is bounded,
// allowing at most 12 characters between '&' and ';', so a stray '&' does not scan the rest of the
// file. The decoded character goes straight to the output: "&lt;" is never taken for markup, and
// "&#13;" stays a CR instead of being folded into LF.
bool XmlReader::decodeReference(std::string& out) {
    // _pos is at '&'.
    std::size_t semi = _pos + 1;
    while (semi < _size && semi - _pos <= 12 && _data[semi] != ';') ++semi;
    if (semi >= _size || _data[semi] != ';') {
        fail("unterminated entity reference");
        return false;
    }
    std::string ref(_data + _pos + 1, semi - _pos - 1);
    if (ref == "amp") {
        out += '&';
    } else if (ref == "lt") {
        out += '<';
    } else if (ref == "gt") {
        out += '>';
    } else if (ref == "quot") {
        out += '"';
    } else if (ref == "apos") {
        out += '\'';
    } else if (ref.size() >= 2 && ref[0] == '#') {
        bool hex = ref[1] == 'x';
        std::size_t i = hex ? 2 : 1;
        if (i >= ref.size()) {
            fail("empty character reference");
            return false;
        }
        uint32_t cp = 0;
        for (; i < ref.size(); ++i) {
            char d = ref[i];
            uint32_t digit;
            if (d >= '0' && d <= '9') {
                digit = static_cast<uint32_t>(d - '0');
            } else if (hex && d >= 'a' && d <= 'f') {
                digit = static_cast<uint32_t>(d - 'a' + 10);
            } else if (hex && d >= 'A' && d <= 'F') {
                digit = static_cast<uint32_t>(d - 'A' + 10);
            } else {
                fail("bad character reference &" + ref + ";");
                return false;
            }
            // For "&#x41;" cp becomes 4, then 4 * 16 + 1 = 65, which is 'A'. Stopping as soon as
            // the value passes 0x10FFFF keeps a long run of digits from wrapping round to a legal
            // character; the check below then refuses it.
            cp = cp * (hex ? 16 : 10) + digit;
            if (cp > 0x10FFFF) break;
        }
        if (!isLegalChar(cp)) {
            fail("character reference &" + ref + "; is not a legal character");
            return false;
        }
        appendUtf8(cp, out);
    } else {
        fail("unknown entity &" + ref + ";");
        return false;
    }
    _pos = semi + 1;
    return true;
}

// A '>' ends the declaration only outside quotes and square brackets, so the one in [<!ENTITY b
// "x">] is passed over. Declared entities are not recorded, and a reference to one later fails as
// unknown.
bool XmlReader::skipDoctype() {
    // _pos is at "<!DOCTYPE". Skip to the matching '>', minding quotes and the internal subset.
    _pos += 9;
    int bracket = 0;
    char quote = 0;
    while (!atEnd()) {
        char c = _data[_pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (bracket > 0 && startsWith("<!--")) {
            // Comments are skipped whole because an apostrophe in one would otherwise open a
            // quote. skipPast() has already moved the cursor, hence the continue.
            if (!skipPast("-->")) return false;
            continue;
        } else if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            --bracket;
        } else if (c == '>' && bracket <= 0) {
            ++_pos;
            return true;
        }
        ++_pos;
    }
    return false;
}

// Reads the name and all attributes before the element goes on _stack, so a tag that fails halfway
// never counts as open.
XmlReader::Event XmlReader::readTag() {
    // _pos is at '<' of a start tag.
    ++_pos;
    if (!readName(_name)) return fail("bad tag name");
    if (_stack.empty() && _sawRoot) return fail("content after the root element");
    // The new element is not on the stack yet: with a limit of 256, the 256th level is accepted
    // and the 257th fails.
    if (static_cast<int>(_stack.size()) >= _maxDepth)
        return fail("elements nested deeper than " + std::to_string(_maxDepth));
    _attributes.clear();
    while (true) {
        // Must be noted before the spaces are skipped. It makes white space compulsory before each
        // attribute, so <a b="1"c="2"> is refused, while <a> and <a/> need none.
        bool spaced = !atEnd() && isSpace(_data[_pos]);
        skipSpaces();
        if (atEnd()) return fail("unterminated tag <" + _name + ">");
        if (_data[_pos] == '>') {
            ++_pos;
            break;
        }
        if (startsWith("/>")) {
            _pos += 2;
            // The element is still pushed below; the following next() call sees this flag, pops it
            // and reports the EndElement.
            _pendingEnd = true;
            break;
        }
        std::string attrName;
        if (!spaced || !readName(attrName)) return fail("bad attribute in <" + _name + ">");
        skipSpaces();
        if (atEnd() || _data[_pos] != '=') return fail("attribute without value in <" + _name + ">");
        ++_pos;
        skipSpaces();
        if (atEnd() || (_data[_pos] != '"' && _data[_pos] != '\'')) return fail("unquoted attribute value");
        char quote = _data[_pos++];
        std::string value;
        while (true) {
            if (atEnd()) return fail("unterminated attribute value");
            char c = _data[_pos];
            // Compares the raw byte, so a quote written as &quot; becomes part of the value and
            // does not end it.
            if (c == quote) break;
            if (c == '<') return fail("'<' in attribute value");
            if (!appendChar(value, true)) return Event::Error;
        }
        ++_pos;
        _attributes.emplace_back(std::move(attrName), std::move(value));
    }
    _stack.push_back(_name);
    _sawRoot = true;
    return Event::StartElement;
}

// Collects text until a tag starts or the input ends, joining the pieces around comments and
// processing instructions: "a<!-- x -->b" gives "ab". White space between elements is reported
// too, and an empty CDATA section can give an empty text.
XmlReader::Event XmlReader::readText() {
    _text.clear();
    while (!atEnd()) {
        if (_data[_pos] == '<') {
            char c1 = peek(1);
            // At the end of the buffer peek() gives '\0', so a lone final '<' also stops here and
            // is left for next() to reject.
            if (c1 != '!' && c1 != '?') break;
            if (startsWith("<![CDATA[")) {
                _pos += 9;
                while (true) {
                    if (atEnd()) return fail("unterminated CDATA section");
                    if (startsWith("]]>")) {
                        _pos += 3;
                        break;
                    }
                    // References are not decoded inside CDATA, so "&amp;" stays as those five
                    // characters.
                    if (!appendChar(_text, false)) return Event::Error;
                }
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else {
                break;
            }
        } else {
            // Plain ASCII runs (most of any data file) are copied in one go.
            std::size_t run = _pos;
            // Stops at whatever needs care: CR for folding, other control characters and non-ASCII
            // bytes for checking, '&' for decoding and '<' for markup. If nothing was copied,
            // appendChar() handles that one character, so each pass makes progress or fails.
            while (run < _size) {
                unsigned char c = static_cast<unsigned char>(_data[run]);
                if ((c < 0x20 && c != '\t' && c != '\n') || c >= 0x80 || c == '&' || c == '<') break;
                ++run;
            }
            if (run > _pos) {
                _text.append(_data + _pos, run - _pos);
                _pos = run;
            } else if (!appendChar(_text, true)) {
                return Event::Error;
            }
        }
    }
    return Event::Text;
}

// Loops over what produces no event and returns at the first thing that does. An element is on
// _stack when its StartElement is returned and off it at its EndElement, so depth() reads 1 and
// then 0 for a lone <a/>.
XmlReader::Event XmlReader::next() {
    if (_failed) return Event::Error;
    if (_pendingEnd) {
        _pendingEnd = false;
        _name = _stack.back();
        _stack.pop_back();
        return Event::EndElement;
    }
    while (true) {
        // The cursor stays at the end, so further calls give EndDocument again.
        if (atEnd()) {
            if (!_stack.empty()) return fail("document ends inside <" + _stack.back() + ">");
            if (!_sawRoot) return fail("no root element");
            return Event::EndDocument;
        }
        char c1 = peek(1);
        if (_data[_pos] != '<' || (c1 == '!' && startsWith("<![CDATA["))) {
            // Outside the root only white space may appear. A CDATA section there fails as well,
            // since its '<' is not a space.
            if (_stack.empty()) {
                if (!isSpace(_data[_pos])) return fail("text outside the root element");
                skipSpaces();
                continue;
            }
            return readText();
        }
        if (c1 != '?' && c1 != '!' && c1 != '/') return readTag();
        if (c1 == '?') {
            if (!skipPast("?>")) return fail("unterminated processing instruction");
            continue;
        }
        if (startsWith("<!--")) {
            if (!skipPast("-->")) return fail("unterminated comment");
            continue;
        }
        if (startsWith("<!DOCTYPE")) {
            if (_sawRoot) return fail("DOCTYPE after the root element");
            if (!skipDoctype()) return fail("unterminated DOCTYPE");
            continue;
        }
        if (startsWith("<!")) return fail("unexpected markup declaration");
        if (startsWith("</")) {
            _pos += 2;
            if (!readName(_name)) return fail("bad end tag");
            skipSpaces();
            if (atEnd() || _data[_pos] != '>') return fail("unterminated end tag </" + _name + ">");
            ++_pos;
            if (_stack.empty()) return fail("unexpected end tag </" + _name + ">");
            if (_stack.back() != _name) return fail("</" + _name + "> closes <" + _stack.back() + ">");
            _stack.pop_back();
            return Event::EndElement;
        }
        return readTag();
    }
}

}  // namespace eng
