#pragma once

// The language of the word audio and of the targets' names. The numbers
// are the ones the settings store keeps under "language".
enum class Language : int {
    English = 0,
    Chinese = 1,
};
