#include "game/app/ParentsGate.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Director.h"

ParentsGate::ParentsGate(std::uint32_t seed, Clock clock) : _random(seed), _clock(std::move(clock)) {
    newQuestion();
}

ParentsGate& ParentsGate::shared() {
    // Not lrand48: the level model reseeds that from the clock in whole seconds.
    static ParentsGate gate(std::random_device{}(), [] { return eng::Director::getInstance()->getTime(); });
    static std::uint64_t generation = 0;
    const std::uint64_t now = eng::Director::getGeneration();
    if (now != generation) {
        // A new Director restarts the clock: a lock read against it would last for ever.
        generation = now;
        gate._wrong = 0;
        gate._lockedUntil = -1.0;
        gate.newQuestion();
    }
    return gate;
}

void ParentsGate::newQuestion() {
    // Both places carry (units add up to 10 or more, the sum reaches 100), so
    // no part of the sum can be read off the numbers without adding.
    std::uniform_int_distribution<int> tens(1, 9);
    std::uniform_int_distribution<int> units(1, 9);
    do {
        _first = tens(_random) * 10 + units(_random);
        _second = tens(_random) * 10 + units(_random);
    } while (_first % 10 + _second % 10 < 10 || _first + _second < 100);
    _entry.clear();
}

std::string ParentsGate::questionText() const {
    return chineseNumber(_first) + "加" + chineseNumber(_second) + "等于几？";
}

bool ParentsGate::typeDigit(int digit) {
    endLockIfOver();
    if (isLocked() || digit < 0 || digit > 9 || _entry.size() >= kMaxDigits) return false;
    _entry.push_back(static_cast<char>('0' + digit));
    return true;
}

void ParentsGate::erase() {
    if (!_entry.empty()) _entry.pop_back();
}

ParentsGate::Result ParentsGate::submit() {
    endLockIfOver();
    if (isLocked()) return Result::Locked;
    if (_entry.empty()) return Result::Typing;
    const bool right = _entry[0] != '0' && std::atoi(_entry.c_str()) == sum();
    if (right) {
        _wrong = 0;
        newQuestion();
        return Result::Passed;
    }
    newQuestion();
    if (++_wrong >= kMaxWrong) {
        _lockedUntil = _clock() + kLockSeconds;
        return Result::Locked;
    }
    return Result::Wrong;
}

bool ParentsGate::isLocked() const {
    return _lockedUntil >= 0 && _clock() < _lockedUntil;
}

int ParentsGate::lockSecondsLeft() const {
    if (!isLocked()) return 0;
    return static_cast<int>(std::ceil(_lockedUntil - _clock() - 1e-9));
}

void ParentsGate::endLockIfOver() {
    if (_lockedUntil < 0 || isLocked()) return;
    // The question was drawn when the lock began: it stays, so what is shown
    // is what gets judged.
    _lockedUntil = -1.0;
    _wrong = 0;
}

std::string ParentsGate::chineseNumber(int n) {
    static const char* const digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 0 || n > 99) return std::to_string(n);
    if (n < 10) return digits[n];
    std::string text = n >= 20 ? std::string(digits[n / 10]) + "十" : std::string("十");
    if (n % 10) text += digits[n % 10];
    return text;
}
