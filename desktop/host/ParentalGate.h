#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Asks a question a young child cannot answer (a sum written in words, three
// answers to pick from) before an address leaves the app. A wrong answer or a
// closed dialog opens nothing.
class ParentalGate {
public:
    struct Question {
        std::string text;
        std::vector<std::string> answers;  // three, in the order shown
        int correct = 0;                   // index into answers
    };

    // Shows the question and returns the index picked, or -1 when the dialog was closed.
    using Asker = std::function<int(const Question&)>;

    ParentalGate();
    explicit ParentalGate(Asker asker, std::uint32_t seed = 0);

    // True when the grown-up answered right.
    bool ask(const std::string& purpose);

    // A sum of two numbers 6..19 with three distinct answers, from the seed.
    static Question makeQuestion(std::uint32_t seed, const std::string& purpose = std::string());
    // 0..99 in English words ("twenty-three").
    static std::string numberInWords(int n);
    // The desktop's dialog: an SDL2 message box with the three answers and Cancel.
    static int askWithMessageBox(const Question& question);

private:
    Asker _asker;
    std::uint32_t _seed;
};
