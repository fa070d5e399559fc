/*
 * Parses JSON text after a bracket count has ruled out excessive nesting; both kinds of failure
 * leave the document null.
 */
#include "game/more/PromoJson.h"

#include "engine/base/Log.h"

std::size_t PromoJson::nestingDepth(const std::string& text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so in "a\"[" the inner quote does not end the
                // string and the bracket stays uncounted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // With a limit of 64, the 65th open level returns 65 without reading on.
                if (deepest > limit) return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Surplus closing brackets must not wrap the unsigned depth; the parser rejects them
            // later.
            --depth;
        }
    }
    return deepest;
}

bool PromoJson::parse(rapidjson::Document& document, const std::string& text) {
    document.SetNull();
    if (nestingDepth(text, kMaxDepth) > kMaxDepth) {
        eng::log("json: a document nested deeper than %zu levels is refused", kMaxDepth);
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError()) {
        document.SetNull();
        return false;
    }
    return true;
}
