/*
 * Turns word keys into their on-screen spelling with a fixed table, searched from the top by
 * find(). Both public methods rest on that one search, so they agree on what a known word is.
 */
#include "game/app/WordNames.h"

namespace {

// Both pointers are to string literals, so they stay valid for the life of the process.
struct Entry {
    const char* key;
    const char* shown;
};

// The fifty words, level by level; the asset generator speaks the same
// spellings (tools/assets/words.py), and a test holds the two lists together.
const Entry kWords[] = {
    // level 1
    {"crocdile", "crocodile"},
    {"cuttlefish", "cuttlefish"},
    {"dolphin", "dolphin"},
    {"fish", "fish"},
    {"frog", "frog"},
    {"hippo", "hippo"},
    {"shark", "shark"},
    {"shrimp", "shrimp"},
    {"turtle", "turtle"},
    {"whale", "whale"},
    // level 2
    {"conch", "conch"},
    {"coral", "coral"},
    {"crab", "crab"},
    {"sailboat", "sailboat"},
    {"seabird", "seabird"},
    {"seagull", "seagull"},
    {"seaweed", "seaweed"},
    {"shell", "shell"},
    {"starfish", "starfish"},
    {"wave", "wave"},
    // level 3
    {"apple", "apple"},
    {"banana", "banana"},
    {"cherry", "cherry"},
    {"grapes", "grapes"},
    {"lemon", "lemon"},
    {"orange", "orange"},
    {"peach", "peach"},
    {"pear", "pear"},
    {"strawberry", "strawberry"},
    {"watermelon", "watermelon"},
    // level 4
    {"bear", "bear"},
    {"deer", "deer"},
    {"elephant", "elephant"},
    {"giraffe", "giraffe"},
    {"kangroo", "kangaroo"},
    {"lion", "lion"},
    {"ostrich", "ostrich"},
    {"panda", "panda"},
    {"tiger", "tiger"},
    {"zebra", "zebra"},
    // level 5
    {"butterfly", "butterfly"},
    {"cloud", "cloud"},
    {"kite", "kite"},
    {"leaves", "leaves"},
    {"rain", "rain"},
    {"sun", "sun"},
    {"swallow", "swallow"},
    {"tree", "tree"},
    {"umbrella", "umbrella"},
    {"wind", "wind"},
};

// Compares whole text, case included, and returns null when no row matches. A result points into
// the static table, so nobody has to free it.
const Entry* find(const std::string& key) {
    for (const Entry& entry : kWords)
        if (key == entry.key) return &entry;
    return nullptr;
}

}  // namespace

std::string WordNames::shown(const std::string& key) {
    const Entry* entry = find(key);
    // "kangroo" gives "kangaroo"; "kangaroo" is no key itself, so it comes back unchanged although
    // isKnown() says false.
    return entry ? entry->shown : key;
}

bool WordNames::isKnown(const std::string& key) {
    return find(key) != nullptr;
}
