#pragma once

#include <cstddef>
#include <string>

#include "rapidjson/document.h"

// Reading the promotion pages' JSON (the server answers and the more-apps
// data file). Outside documents may nest arbitrarily deep; a recursive parse
// of "[[[[…" a few hundred thousand levels deep overflows the stack, so
// nesting is limited before parsing and the parse itself is iterative.
class PromoJson {
public:
    // Far deeper than any answer of ours (they nest three or four levels).
    static constexpr std::size_t kMaxDepth = 64;

    // Parses `text` into `document`; false (document null) for malformed
    // JSON and for documents nested deeper than kMaxDepth.
    static bool parse(rapidjson::Document& document, const std::string& text);

    // The deepest nesting of arrays and objects in `text`, counting only
    // brackets outside strings; stops counting once it passes `limit`.
    static std::size_t nestingDepth(const std::string& text, std::size_t limit);
};
