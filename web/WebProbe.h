#pragma once

#include <string>

// What the browser test reads of the running game, as JSON: the page on the
// stage, the progress the player would see, and where on the screen (design
// pixels) the things it taps are. The page calls tuppo_web_probe(query).
class WebProbe {
public:
    static std::string answer(const std::string& query);
};
