/*
 * Holds one label per letter of a word and shows them in two stages. reInintWithString builds the
 * letters but leaves them outside the scene; showWordByIndex adds the one at nextLetter and sends
 * it to its slot in the strip, and showAllWords later throws the added ones around burstCentre.
 * Having a parent is what marks a letter as released, and the bursting flag makes a letter
 * released after that moment join the burst.
 */
#include "game/flygame/WordsGUI.h"

#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/Label.h"

using namespace eng;

namespace {
const char* const kFont = "fonts/fangzhengchuyuan.ttf";
constexpr float kFontSize = 100;
}  // namespace

WordsGUI::~WordsGUI() = default;

bool WordsGUI::init() {
    if (!Node::init()) return false;
    nextLetter = 0;
    stripOrigin = Vec2(72, 856);
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    burstCentre = origin + Vec2(visible.width / 2, visible.height / 2) + Vec2(0, 250);
    return true;
}

void WordsGUI::releaseLetters() {
    for (Label* letter : letters) {
        // A letter without a parent was not released yet, or its burst has already removed it;
        // dropping the vector entry is enough for it.
        if (letter->getParent()) letter->removeFromParentAndCleanup(true);
    }
    letters.clear();
    letterOffsets.clear();
}

void WordsGUI::reInintWithString(const std::string& word, const Color3B& color) {
    releaseLetters();
    nextLetter = 0;
    bursting = false;
    nameEN = word;
    if (wordLabel) wordLabel->removeFromParentAndCleanup(true);
    wordLabel = Label::createWithTTF(word, kFont, kFontSize);
    if (wordLabel) {
        wordLabel->setTextColor(Color4B::WHITE);
        wordLabel->setPosition(Vec2(-400, 0));
        wordLabel->setOpacity(0);
        addChild(wordLabel, 0);
    }
    initWithString(word, color);
}

void WordsGUI::initWithString(const std::string& word, const Color3B& color) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        char text[2] = {word[i], 0};
        Label* letter = Label::createWithTTF(text, kFont, kFontSize);
        // A letter whose label can't be made is left out of both vectors, so letters[i] and
        // letterOffsets[i] remain a pair. The offset still uses i, which keeps the gap in the
        // strip.
        if (!letter) continue;
        letter->setTextColor(Color4B(color.r, color.g, color.b, 255));
        letters.push_back(letter);
        const float x = wordLabel ? wordLabel->getLetterPosition(static_cast<int>(i)).x : kFontSize * i;
        letterOffsets.push_back(Vec2(x, 0));
    }
}

void WordsGUI::showWordByIndex(const Vec2& at) {
    if (nextLetter < 0 || static_cast<std::size_t>(nextLetter) >= letters.size()) return;
    const std::size_t i = static_cast<std::size_t>(nextLetter);
    Label* letter = letters[i];
    letter->setPosition(at);
    letter->setScale(0.2f);
    addChild(letter, 1);
    letter->runAction(Spawn::create(
        RotateBy::create(1.0f, 360), JumpTo::create(1.0f, stripOrigin + letterOffsets[i], 200, 1),
        Sequence::create(ScaleTo::create(0.6f, 1.4f), ScaleTo::create(0.3f, 1.0f))));
    nextLetter += 1;
    // The destroying hit releases its letter right after the burst was asked for.
    if (bursting) burstLetter(i);
}

void WordsGUI::showRestWords(const Vec2& at) {
    while (nextLetter >= 0 && static_cast<std::size_t>(nextLetter) < letters.size()) showWordByIndex(at);
}

void WordsGUI::showAllWords() {
    bursting = true;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // Letters that were never released stay hidden.
        if (letters[i]->getParent()) burstLetter(i);
    }
}

void WordsGUI::burstLetter(std::size_t i) {
    // Offsets are doubled for the burst. With five letters half is 250, so a letter at offset 200
    // ends at 400 - 250 = 150 right of the centre.
    const float half = static_cast<float>(letters.size()) * 0.5f * 100;
    letters[i]->runAction(Sequence::create(
        DelayTime::create(2.0f),
        Spawn::create(MoveTo::create(0.5f, burstCentre + letterOffsets[i] * 2 - Vec2(half, 0)),
                      ScaleTo::create(0.8f, 4.0f), FadeOut::create(0.8f)),
        RemoveSelf::create()));
}
