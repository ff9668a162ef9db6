#include "platform/pttline.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum sink_kind { SINK_TTY, SINK_PPDEV, SINK_LOG };

struct sink {
    std::atomic<int> fd{-1};  // read by the crash handler
    std::atomic<int> kind{SINK_TTY};
    uint8_t lines = 0;        // as last driven
    bool reported = false;    // a failure to drive is said once
    char path[256] = "";
    char failure[400] = "";
};
sink sinks[PTT_LINES];

const char* const VARIABLES[PTT_LINES] = {"KESTRA_COM1", "KESTRA_COM2", "KESTRA_COM3",
                                           "KESTRA_COM4", "KESTRA_LPT1", "KESTRA_LPT2"};
const char* const DEFAULTS[PTT_LINES] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                                          "/dev/ttyS3", "/dev/parport0", "/dev/parport1"};
const char* const NAMES[PTT_LINES] = {"COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
const int FIRST_LPT = 4;
const char LOG_PREFIX[] = "log:";
const int TTY_BOTH = TIOCM_DTR | TIOCM_RTS;

bool is_com(int slot) { return slot < FIRST_LPT; }

// Appends the unsigned number v in decimal, at least `width` digits; returns the end.
char* put_number(char* p, unsigned long v, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width) digits[n++] = '0';
    while (n) *p++ = digits[--n];
    return p;
}

// "1766577600.125 DTR=1 RTS=0\n" or "1766577600.125 DATA=FF\n", written in one call.
// Only async-signal-safe calls: the crash handlers write it too.
void log_line(int fd, bool com, uint8_t lines) {
    static const char HEX[] = "0123456789ABCDEF";
    char text[64];
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char* p = put_number(text, (unsigned long)now.tv_sec, 1);
    *p++ = '.';
    p = put_number(p, (unsigned long)(now.tv_nsec / 1000000), 3);
    if (com) {
        std::memcpy(p, " DTR=", 5);
        p[5] = (char)('0' + (lines & 1));
        std::memcpy(p + 6, " RTS=", 5);
        p[11] = (char)('0' + ((lines >> 1) & 1));
        p += 12;
    } else {
        std::memcpy(p, " DATA=", 6);
        p[6] = HEX[lines >> 4];
        p[7] = HEX[lines & 15];
        p += 8;
    }
    *p++ = '\n';
    ssize_t ignored = write(fd, text, (size_t)(p - text));
    (void)ignored;
}

// Drives the lines; false when the device refused.
bool drive(sink& s, bool com, uint8_t lines, uint8_t before) {
    int fd = s.fd.load();
    switch (s.kind.load()) {
        case SINK_LOG: log_line(fd, com, lines); return true;
        case SINK_PPDEV: {
            unsigned char data = lines;
            return ioctl(fd, PPWDATA, &data) == 0;
        }
        default: {
            // One modem-control bit a call, as the line changes.
            static const int BITS[] = {TIOCM_DTR, TIOCM_RTS};
            for (int b = 0; b < 2; b++) {
                if (((lines ^ before) >> b & 1) == 0) continue;
                if (ioctl(fd, (lines >> b & 1) ? TIOCMBIS : TIOCMBIC, &BITS[b]) != 0) return false;
            }
            return true;
        }
    }
}

// Opens the device behind `path` as the slot's kind; -1 with errno and `why` on failure.
int open_device(int slot, const char* path, int* kind, const char** why) {
    if (std::strncmp(path, LOG_PREFIX, sizeof LOG_PREFIX - 1) == 0) {
        *kind = SINK_LOG;
        *why = "cannot open the log";
        return open(path + sizeof LOG_PREFIX - 1, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (is_com(slot)) {
        // No controlling terminal, no wait for carrier; the kernel raises DTR and RTS
        // on open, so both are cleared before anything else.
        *kind = SINK_TTY;
        *why = "cannot open";
        int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -1;
        int state;
        *why = "not a serial port with modem lines";
        if (!isatty(fd) || ioctl(fd, TIOCMGET, &state) != 0 || ioctl(fd, TIOCMBIC, &TTY_BOTH) != 0) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        return fd;
    }
    *kind = SINK_PPDEV;
    *why = "cannot open";
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    unsigned char zero = 0;
    *why = "cannot claim the parallel port";
    if (ioctl(fd, PPCLAIM) != 0 || ioctl(fd, PPWDATA, &zero) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace

const char* pttline_open(int slot) {
    sink& s = sinks[slot];
    if (s.fd.load() >= 0) return nullptr;
    const char* path = std::getenv(VARIABLES[slot]);
    if (!path || !*path) path = DEFAULTS[slot];
    std::snprintf(s.path, sizeof s.path, "%s", path);
    int kind;
    const char* why;
    int fd = open_device(slot, path, &kind, &why);
    if (fd < 0) {
        std::snprintf(s.failure, sizeof s.failure, "PTT port %s (%s): %s: %s; transmissions run without PTT.",
                      NAMES[slot], path, why, std::strerror(errno));
        return s.failure;
    }
    s.kind = kind;
    s.lines = 0;
    s.reported = false;
    s.fd = fd;
    if (kind == SINK_LOG) log_line(fd, is_com(slot), 0);
    return nullptr;
}

void pttline_set(int slot, uint8_t lines) {
    sink& s = sinks[slot];
    if (s.fd.load() < 0 || lines == s.lines) return;
    uint8_t before = s.lines;
    s.lines = lines;
    if (drive(s, is_com(slot), lines, before) || s.reported) return;
    s.reported = true;
    std::fprintf(stderr, "PTT port %s (%s): cannot drive the lines: %s\n", NAMES[slot], s.path,
                 std::strerror(errno));
}

void pttline_release_all() {
    for (int slot = 0; slot < PTT_LINES; slot++) {
        sink& s = sinks[slot];
        int fd = s.fd.load();
        if (fd < 0) continue;
        switch (s.kind.load()) {
            case SINK_LOG: log_line(fd, is_com(slot), 0); break;
            case SINK_PPDEV: {
                unsigned char zero = 0;
                ioctl(fd, PPWDATA, &zero);
                break;
            }
            default: ioctl(fd, TIOCMBIC, &TTY_BOTH); break;
        }
    }
}

void pttline_close_all() {
    for (sink& s : sinks) {
        int fd = s.fd.exchange(-1);
        if (fd >= 0) close(fd);
        s.lines = 0;
    }
}
