/*
 * Asks a sum written in words and tells whether the right answer was picked. ask builds a question
 * from the seed, passes it to the asker and compares the returned index with the correct one. The
 * asker is the SDL message box or a function given to the constructor, so the sums can be used
 * without a window.
 */
#include "desktop/host/ParentalGate.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <random>
#include <utility>

ParentalGate::ParentalGate() : ParentalGate(&ParentalGate::askWithMessageBox, std::random_device{}()) {}

ParentalGate::ParentalGate(Asker asker, std::uint32_t seed) : _asker(std::move(asker)), _seed(seed) {}

bool ParentalGate::ask(const std::string& purpose) {
    // The seed moves on with each call, so asking again draws a new question.
    Question question = makeQuestion(_seed++, purpose);
    // Without an asker the pick is -1, which matches no index and so counts as wrong.
    int picked = _asker ? _asker(question) : -1;
    return picked == question.correct;
}

std::string ParentalGate::numberInWords(int n) {
    static const char* const small[] = {"zero",    "one",     "two",       "three",    "four",
                                        "five",    "six",     "seven",     "eight",    "nine",
                                        "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                        "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    // Numbers outside the word tables come back as digits: 100 gives "100".
    if (n < 0 || n > 99) return std::to_string(n);
    if (n < 20) return small[n];
    // 23 gives "twenty" and then "-three"; 40 has no remainder and stays "forty".
    std::string words = tens[n / 10];
    if (n % 10) words += std::string("-") + small[n % 10];
    return words;
}

ParentalGate::Question ParentalGate::makeQuestion(std::uint32_t seed, const std::string& purpose) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> operand(6, 19);
    const int a = operand(random);
    const int b = operand(random);
    const int sum = a + b;
    // Two near misses, so that the right one cannot be told by its size.
    int wrong1 = sum + (random() % 2 ? 1 : -1) * (1 + static_cast<int>(random() % 3));
    // The first miss is 1 to 3 away and this one 4 to 6, so the three values always differ. The
    // smallest sum is 12, so no answer falls below 6.
    int wrong2 = sum + (random() % 2 ? 1 : -1) * (4 + static_cast<int>(random() % 3));
    Question question;
    question.text = (purpose.empty() ? std::string() : purpose + "\n\n") + "For grown-ups: what is " +
                    numberInWords(a) + " plus " + numberInWords(b) + "?";
    std::vector<int> values = {sum, wrong1, wrong2};
    std::shuffle(values.begin(), values.end(), random);
    // The shuffle moved the sum, so its index is looked up afterwards; distinct values give
    // exactly one match.
    for (std::size_t i = 0; i < values.size(); ++i) {
        question.answers.push_back(std::to_string(values[i]));
        if (values[i] == sum) question.correct = static_cast<int>(i);
    }
    return question;
}

// Needs three answers. Button ids 0 to 2 are answer indexes; Cancel, Escape and an SDL failure
// give -1.
int ParentalGate::askWithMessageBox(const Question& question) {
    SDL_MessageBoxButtonData buttons[4];
    for (int i = 0; i < 3; ++i) {
        buttons[i].flags = 0;
        buttons[i].buttonid = i;
        buttons[i].text = question.answers[static_cast<std::size_t>(i)].c_str();
    }
    buttons[3].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[3].buttonid = -1;
    buttons[3].text = "Cancel";
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = SDL_GL_GetCurrentWindow();
    data.title = "Ask a grown-up";
    data.message = question.text.c_str();
    data.numbuttons = 4;
    data.buttons = buttons;
    int picked = -1;
    if (SDL_ShowMessageBox(&data, &picked) != 0) return -1;
    return picked;
}
