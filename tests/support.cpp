// Shared test fixtures.
#include "tests/support.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.h"

std::string ini_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::ifstream in(KESTRA_SOURCE_DIR "/KESTRA.INE");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        bool replaced = false;
        for (const auto& c : changes) {
            if (line.compare(0, c.first.size(), c.first) == 0) {
                if (!c.second.empty()) out << c.second << "\n";
                replaced = true;
                break;
            }
        }
        if (!replaced) out << line << "\n";
    }
    return out.str();
}

namespace {

std::string current_dir;  // the folder made by the last enter_fresh_dir

void remove_current_dir() {
    if (current_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(current_dir, ignored);
    current_dir.clear();
}

}  // namespace

void enter_fresh_dir(const std::string& ini) {
    static bool registered = !std::atexit(remove_current_dir);
    (void)registered;
    char dir[] = "/tmp/kestra-unit.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    remove_current_dir();
    current_dir = dir;
    std::ofstream(std::string(dir) + "/kestra.ini") << ini;
}

void load_template_settings() {
    enter_fresh_dir(ini_with({}));
    ucitaj_ini();
}

std::string case_name(const std::string& what) {
    std::string name;
    for (char c : what) name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}
