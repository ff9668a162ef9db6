/*
 * Looks for a data file in the current folder first, then in a shared folder worked out afresh
 * from the running program's own path.
 */
#include "platform/install.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string share_dir() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    // readlink() writes no terminating zero, so one byte was kept free for it.
    exe[n] = 0;
    std::string bin(exe);
    // With /opt/k/bin/kestra this leaves /opt/k/bin/, and realpath() turns
    // /opt/k/bin/../share/kestra into /opt/k/share/kestra.
    bin.erase(bin.rfind('/') + 1);
    char real[PATH_MAX];
    if (!realpath((bin + "../share/kestra").c_str(), real)) return "";
    struct stat st;
    return stat(real, &st) == 0 && S_ISDIR(st.st_mode) ? real : "";
}

std::string data_path(const char* name) {
    std::string here = dos_path(name);
    if (exists(here)) return here;
    std::string share = share_dir();
    if (!share.empty() && exists(share + "/" + name)) return share + "/" + name;
    return here;
}
