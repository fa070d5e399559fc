#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

// The question behind the parents' gate: the sum of two two-digit numbers,
// written in Chinese characters, answered by typing its digits. The sums
// always carry in both places and reach three digits, so a guess has to hit
// one of 1,000 entries; three wrong answers in a row lock the gate for a
// minute of game time. Nothing is remembered of a pass: every outbound
// action asks a new question.
class ParentsGate {
public:
    // Seconds of game time.
    using Clock = std::function<double()>;

    static constexpr int kMaxWrong = 3;
    static constexpr double kLockSeconds = 60.0;
    static constexpr std::size_t kMaxDigits = 3;

    enum class Result { Typing, Passed, Wrong, Locked };

    ParentsGate(std::uint32_t seed, Clock clock);

    // The game's gate: one per process, so that closing and reopening the gate
    // does not forgive wrong answers; it reads the Director's clock and starts
    // afresh with every new Director.
    static ParentsGate& shared();

    // New numbers and an empty entry.
    void newQuestion();
    int first() const { return _first; }
    int second() const { return _second; }
    int sum() const { return _first + _second; }
    // "三十七加六十五等于几？"
    std::string questionText() const;

    const std::string& entry() const { return _entry; }
    // False when the entry is full, the digit is not 0..9 or the gate is locked.
    bool typeDigit(int digit);
    void erase();
    // Judges the entry. An empty entry is ignored (Typing). A wrong answer
    // brings a new question; the third in a row locks the gate.
    Result submit();

    bool isLocked() const;
    // Whole seconds until the lock ends (0 when open).
    int lockSecondsLeft() const;
    int wrongAnswers() const { return _wrong; }
    int triesLeft() const { return kMaxWrong - _wrong; }

    // 0..99 in Chinese characters: 7 七, 10 十, 16 十六, 40 四十, 85 八十五.
    static std::string chineseNumber(int n);

    // Ends a lock whose minute is over: three fresh tries. (Typing and
    // answering do this by themselves.)
    void endLockIfOver();

private:
    std::mt19937 _random;
    Clock _clock;
    int _first = 0;
    int _second = 0;
    std::string _entry;
    int _wrong = 0;
    double _lockedUntil = -1.0;
};
