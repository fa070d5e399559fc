#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"

namespace eng {
class Label;
}

// The letter strip: each damaging hit on the right target releases the
// next letter of its word, which flies to a row at the top left; when the
// target is destroyed all letters burst towards the centre.
class WordsGUI : public eng::Node {
public:
    ENG_CREATE_FUNC(WordsGUI)
    ~WordsGUI() override;
    bool init() override;

    void reInintWithString(const std::string& word, const eng::Color3B& color);
    void initWithString(const std::string& word, const eng::Color3B& color);
    void showWordByIndex(const eng::Vec2& at);
    void showAllWords();
    // Releases every letter not yet released, from `at`.
    void showRestWords(const eng::Vec2& at);

    const std::string& getNameEN() const { return nameEN; }
    void setNameEN(const std::string& name) { nameEN = name; }

    int nextLetter = 0;
    std::vector<eng::RefPtr<eng::Label>> letters;
    eng::Vec2 stripOrigin;
    eng::Vec2 burstCentre;
    std::vector<eng::Vec2> letterOffsets;
    std::string nameEN;
    eng::Label* wordLabel = nullptr;
    // The burst has started: a letter released from now on (the destroying hit's) joins it.
    bool bursting = false;

protected:
    WordsGUI() = default;
    void releaseLetters();
    void burstLetter(std::size_t i);
};
