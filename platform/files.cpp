#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <ctime>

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

const int MAX_LINKS = 40;  // as the kernel's own limit on a chain of symlinks

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What a chain of symlinks ends at; the target need not exist (a dangling link is
// replaced by writing the file it names).
bool follow_links(std::string path, std::string& real, std::string& reason) {
    for (int i = 0; i < MAX_LINKS; i++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            real = path;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) {
            reason = "cannot read the link " + path + ": " + std::strerror(errno);
            return false;
        }
        link[n] = 0;
        path = link[0] == '/' ? std::string(link) : folder_of(path) + "/" + link;
    }
    reason = path + ": " + std::strerror(ELOOP);
    return false;
}

// The temporary files' names: one pattern whatever the target is called, so that a name
// as long as the system allows still has room beside it, and so that what a killed
// process left is recognised as the program's own.
const char TEMP_LEAD[] = ".kestra-new.";
const char TEMP_X[] = "XXXXXX";
const time_t STALE_S = 60;  // older than any save takes

// Removes the temporary files in `folder` that a process killed during a save left: of
// the program's pattern, older than a save takes, and not locked by a save in progress
// (each holds a lock on its file while it writes; the lock goes with the process).
void remove_stale_temps(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    const size_t lead = sizeof TEMP_LEAD - 1, tail = sizeof TEMP_X - 1;
    time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        if (std::strlen(e->d_name) != lead + tail || std::strncmp(e->d_name, TEMP_LEAD, lead) != 0) continue;
        std::string path = folder + "/" + e->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > STALE_S && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(d);
}

bool fail(new_file& f, const std::string& what) {
    f.reason = what + ": " + std::strerror(errno);
    return false;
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

bool file_begin(new_file& f, const char* path) {
    f.fd = -1;
    f.reason.clear();
    if (!follow_links(path, f.target, f.reason)) return false;
    struct stat old;
    bool exists = stat(f.target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return fail(f, "cannot look at " + f.target);
    if (exists && !S_ISREG(old.st_mode)) {
        f.reason = f.target + " is not a regular file";
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string folder = folder_of(f.target);
    remove_stale_temps(folder);
    f.temp = folder + "/" + TEMP_LEAD + TEMP_X;
    f.fd = mkostemp(&f.temp[0], O_CLOEXEC);
    if (f.fd < 0) return fail(f, "cannot create a new file beside " + f.target);
    flock(f.fd, LOCK_EX);  // held until the file is closed: it is not stale meanwhile
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    if (exists && (old.st_uid != geteuid() || old.st_gid != getegid())) {
        int ignored = fchown(f.fd, old.st_uid, old.st_gid);  // refused unless privileged: the file is ours then
        (void)ignored;
    }
    if (fchmod(f.fd, mode) != 0) {
        fail(f, "cannot set the mode of " + f.temp);
        file_abandon(f);
        return false;
    }
    return true;
}

bool file_write(new_file& f, const void* data, size_t size) {
    if (f.fd < 0 || !f.reason.empty()) return false;
    const char* p = (const char*)data;
    while (size) {
        ssize_t n = write(f.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return fail(f, "cannot write " + f.temp);
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool file_commit(new_file& f) {
    if (f.fd < 0) {
        if (f.reason.empty()) f.reason = "no new file was begun";
        return false;
    }
    bool ok = f.reason.empty();
    if (ok && fsync(f.fd) != 0) ok = fail(f, "cannot write " + f.temp + " to the disk");
    int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0 && ok) ok = fail(f, "cannot close " + f.temp);
    if (ok && rename(f.temp.c_str(), f.target.c_str()) != 0) ok = fail(f, "cannot put the new file in place of " + f.target);
    if (!ok) {
        unlink(f.temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = open(folder_of(f.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void file_abandon(new_file& f) {
    if (f.fd < 0) return;
    close(f.fd);
    f.fd = -1;
    unlink(f.temp.c_str());
}
