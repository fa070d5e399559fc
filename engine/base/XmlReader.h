#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// A small pull parser for the XML our data files use. It checks
// well-formedness (matching tags, one root, legal characters, valid UTF-8),
// decodes entities and character references, folds CDATA into text and skips
// the prolog, comments, processing instructions and DOCTYPE.
// Any problem ends the stream with Event::Error and a message.
class XmlReader {
public:
    enum class Event { StartElement, EndElement, Text, EndDocument, Error };

    XmlReader(const char* data, std::size_t size, int maxDepth = 256);

    // An empty element <a/> gives StartElement then EndElement. Text events
    // carry decoded text (adjacent text and CDATA pieces are merged).
    Event next();

    const std::string& name() const { return _name; }
    const std::string& text() const { return _text; }
    const std::vector<std::pair<std::string, std::string>>& attributes() const { return _attributes; }
    int depth() const { return static_cast<int>(_stack.size()); }
    const std::string& errorMessage() const { return _error; }
    // 1-based line of the current position (for messages).
    int line() const;

    // True when `text` can be written as XML character data (valid UTF-8, only
    // characters XML allows).
    static bool isXmlText(const std::string& text);
    // Length of the UTF-8 sequence at p (0 if invalid); the code point in cp.
    static std::size_t decodeUtf8(const char* p, std::size_t available, uint32_t& cp);

private:
    Event fail(const std::string& message);
    bool atEnd() const { return _pos >= _size; }
    template <std::size_t N>
    bool startsWith(const char (&literal)[N]) const {
        return _size - _pos >= N - 1 && std::memcmp(_data + _pos, literal, N - 1) == 0;
    }
    char peek(std::size_t ahead) const { return _pos + ahead < _size ? _data[_pos + ahead] : '\0'; }
    bool skipPast(const char* terminator);
    bool readName(std::string& out);
    bool appendChar(std::string& out, bool decodeReferences);
    bool decodeReference(std::string& out);
    bool skipDoctype();
    Event readTag();
    Event readText();
    void skipSpaces();

    const char* _data;
    std::size_t _size;
    std::size_t _pos = 0;
    int _maxDepth;
    bool _pendingEnd = false;
    bool _sawRoot = false;
    bool _failed = false;
    std::vector<std::string> _stack;
    std::string _name;
    std::string _text;
    std::string _error;
    std::vector<std::pair<std::string, std::string>> _attributes;
};

}  // namespace eng
