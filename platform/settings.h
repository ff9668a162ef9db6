// The stand-in's own environment variables, checked once at start-up before the program
// waits for its first key, so that a value that cannot be read is named at once rather
// than read as a default.
#pragma once
#include <string>

// "" when every variable that is set can be read; else one line that names the first
// that cannot and the form it takes.
std::string settings_problem();
