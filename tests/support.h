// Shared fixtures of the unit tests: a fresh working folder with a kestra.ini.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The European template as the original program's file has it (without Decoder=), with
// some keys' lines replaced ("Key=" -> whole new line, or "" to drop the line).
std::string ini_with(const std::vector<std::pair<std::string, std::string>>& changes);
// Makes a fresh folder the current directory and writes kestra.ini into it.
void enter_fresh_dir(const std::string& ini);
// Reads the defaults of the template into the settings (as a valid start would).
void load_template_settings();
// A test name from a case's description: letters and digits, the rest as "_".
std::string case_name(const std::string& what);
// Runs `act` with files limited to `bytes` (a stand-in for a full disk: writes beyond it
// fail with "File too large") and returns what it wrote on standard error.
std::string with_file_size_limit(size_t bytes, const std::function<void()>& act);
