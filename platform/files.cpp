#include "platform/files.h"

#include <dirent.h>
#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

// The entry of `dir` whose name equals `part` without regard to case, or `part` itself.
std::string match_entry(const std::string& dir, const std::string& part) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return part;
    std::string found = part;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, part.c_str()) == 0) {
            found = part;
            break;
        }
        if (strcasecmp(e->d_name, part.c_str()) == 0) found = e->d_name;
    }
    closedir(d);
    return found;
}

}  // namespace

std::string dos_path(const char* name) {
    std::string path;
    std::string part;
    for (const char* p = name;; p++) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!part.empty()) {
                if (!path.empty() && path != "/") path += '/';
                path += match_entry(path, part);
            } else if (path.empty() && (*p == '/' || *p == '\\')) {
                path = "/";
            }
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    return path;
}

FILE* dos_fopen(const char* name, const char* mode) { return std::fopen(dos_path(name).c_str(), mode); }

int dos_mkdir(const char* name) {
    std::string path = dos_path(name);
    if (mkdir(path.c_str(), 0777) == 0) return 1;
    struct stat st;
    if (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return -1;
}

const char* con_mark() {
    static const char* mark = nullptr;
    if (!mark) {
        std::setlocale(LC_CTYPE, "");
        mark = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? "\xE2\x89\xA1 " : "\xF0 ";
    }
    return mark;
}
