// Shared test fixtures.
#include "tests/support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
        if (line.compare(0, 8, "Decoder=") == 0) continue;  // the original program's file
        bool replaced = false;
        for (const auto& c : changes) {
            // Keys match as line prefixes and the first matching change wins; a key the template
            // lacks is not added.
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
    // Clearing the name makes a repeated call do nothing.
    current_dir.clear();
}

}  // namespace

void enter_fresh_dir(const std::string& ini) {
    // The static initialiser registers the exit cleanup once, however many folders are made.
    static bool registered = !std::atexit(remove_current_dir);
    (void)registered;
    char dir[] = "/tmp/kestra-unit.XXXXXX";
    // Moves into the new folder before the old one is removed, so the process is never left in a
    // deleted directory.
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
    // Different descriptions can give the same name: "1.0" and "1 0" both become "1_0". The cast
    // keeps negative chars out of isalnum.
    for (char c : what) name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

std::string with_file_size_limit(size_t bytes, const std::function<void()>& act) {
    // Standard error goes into a pipe meanwhile: a pipe is not held to the limit.
    int p[2];
    // Nothing reads the pipe until act returns, so non-blocking mode keeps a full pipe from
    // stalling the writer and lets the final read stop once it is empty.
    if (pipe2(p, O_NONBLOCK) != 0) std::abort();
    int saved_err = dup(2);
    dup2(p[1], 2);
    struct sigaction ignore = {}, old;
    // By default SIGXFSZ ends the process; ignored, it leaves the oversized write to fail with an
    // error.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit was, small;
    getrlimit(RLIMIT_FSIZE, &was);
    small = was;
    // Only the soft limit drops, so the old value can be restored without privileges.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    act();
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &old, nullptr);
    // Standard error is put back before the pipe is drained, so later messages go to their usual
    // place.
    dup2(saved_err, 2);
    close(saved_err);
    close(p[1]);
    std::string said;
    char chunk[512];
    for (ssize_t n; (n = read(p[0], chunk, sizeof chunk)) > 0;) said.append(chunk, (size_t)n);
    close(p[0]);
    return said;
}
