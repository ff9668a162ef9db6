/*
 * Formats contacts as ADIF text and adds them to a log by writing the whole file anew. adif_append
 * reads the old text, supplies a header if there is none, ends an unfinished last line and passes
 * everything with the new record to the new_file calls. A failed read returns before anything is
 * written, so an unreadable log is not replaced by one that holds a single contact.
 */
#include "platform/adif.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace {

// The length counts the bytes of data alone: "ABC" is given length 3, and the space that parts it
// from the next field is not counted.
std::string field(const char* name, const std::string& data) {
    return "<" + std::string(name) + ":" + std::to_string(data.size()) + ">" + data + " ";
}

std::string utc(std::time_t t, const char* format) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

// Text before the first "<" is free; the header's fields say what wrote the file.
std::string header(std::time_t now) {
    return "KESTRA station log\n" + field("ADIF_VER", "3.1.4") + field("PROGRAMID", "KESTRA") +
           field("PROGRAMVERSION", "0.70Beta") + field("CREATED_TIMESTAMP", utc(now, "%Y%m%d %H%M%S")) + "<EOH>\n";
}

// The log as it stands: "" when there is none yet; false when it is there but cannot be
// read whole (a pipe is not opened for good: it would wait for a writer).
bool read_log(const char* path, std::string& text, std::string& why) {
    text.clear();
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        why = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asked of the open descriptor, so the answer is about the very file that is read below.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) why = std::string(path) + " is not a regular file";
    char chunk[4096];
    while (ok) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("cannot read ") + path + ": " + std::strerror(errno);
            ok = false;
        }
        // At the end of the file n is 0 and ok stays true; after an error ok is already false.
        if (n <= 0) break;
        text.append(chunk, (size_t)n);
    }
    close(fd);
    return ok;
}

}  // namespace

std::string adif_record(const adif_contact& c) {
    return field("CALL", c.call) + field("QSO_DATE", utc(c.on, "%Y%m%d")) + field("TIME_ON", utc(c.on, "%H%M%S")) +
           field("QSO_DATE_OFF", utc(c.off, "%Y%m%d")) + field("TIME_OFF", utc(c.off, "%H%M%S")) + field("MODE", "CW") +
           field("RST_SENT", c.rst_sent) + field("RST_RCVD", c.rst_rcvd) + field("PROP_MODE", "MS") +
           field("COMMENT", c.comment) + "<EOR>\n";
}

bool adif_append(const char* path, const adif_contact& c, std::string& why) {
    std::string old;
    if (!read_log(path, old, why)) return false;
    // An existing log of zero bytes gets a header too, just like a missing one.
    if (old.empty()) old = header(std::time(nullptr));
    else if (old.back() != '\n') old += '\n';
    std::string text = old + adif_record(c);
    new_file f;
    // The chain stops at the first step that fails, so the commit is reached only when the whole
    // text was written.
    if (!file_begin(f, path) || !file_write(f, text.data(), text.size()) || !file_commit(f)) {
        file_abandon(f);
        why = f.reason;
        return false;
    }
    return true;
}
