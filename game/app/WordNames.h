#pragma once

#include <string>

// The English word a child reads for a word key. Keys name files, frames and
// store records and keep their historic spellings ("crocdile", "kangroo");
// everything on screen shows the real spelling, the one the recordings speak.
class WordNames {
public:
    // The shown spelling of a key; an unknown key is shown as it is.
    static std::string shown(const std::string& key);
    // Whether the key is one of the game's fifty words.
    static bool isKnown(const std::string& key);
};
