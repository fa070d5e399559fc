#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace eng {

// XML property lists: <dict>, <array>, <string>, <integer>, <real>, <true/>,
// <false/>, <date> (kept as its text) and <data> (Base64, decoded to a string
// of raw bytes). Comments, DOCTYPE, CDATA and the XML entities are understood.
//
// Reading is strict: a malformed or truncated document, a bad number or
// nesting deeper than kMaxDepth fails as a whole with one log line naming the
// source; there is never a partial result.
class Plist {
public:
    static constexpr int kMaxDepth = 256;

    // Any root type. False (and `out` null) on failure, with one log line.
    static bool parse(const char* bytes, std::size_t size, Value& out,
                      const std::string& sourceName = "plist");
    // The same without logging: the reason goes to `error` (for callers that
    // report the failure in their own words).
    static bool tryParse(const char* bytes, std::size_t size, Value& out, std::string& error);
    // What the lenient dict reading below left out or changed.
    struct Salvage {
        std::vector<std::string> dropped;  // one line per entry left out, with the reason
        std::vector<std::string> clamped;  // keys whose integer did not fit an int
        bool complete() const { return dropped.empty(); }
    };
    // For a store of independent keys: a root dict read entry by entry. An
    // entry whose value cannot be read is left out and the reading goes on; a
    // break in the XML itself ends the reading with the entries before it.
    // Integers beyond int are clamped to INT_MIN / INT_MAX. False (with the
    // reason) only when there is no root dict to read at all.
    static bool parseDictionaryKeepingReadable(const char* bytes, std::size_t size, ValueMap& out,
                                               Salvage& report, std::string& error);

    // Root must be a dict / an array; otherwise empty and one log line.
    static ValueMap parseDictionary(const char* bytes, std::size_t size,
                                    const std::string& sourceName = "plist");
    static ValueVector parseArray(const char* bytes, std::size_t size,
                                  const std::string& sourceName = "plist");

    // Deterministic XML text: dict keys sorted, two-space indent. Strings that
    // cannot be XML text (control bytes, invalid UTF-8) are written as <data>.
    // FLOAT/DOUBLE are written with the shortest text that reads back exactly.
    // Null values are left out of dicts and written as empty strings in arrays.
    static std::string serialize(const Value& root);
    static std::string serialize(const ValueMap& root);
};

}  // namespace eng
