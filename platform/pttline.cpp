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
#include <thread>

#include "platform/cat.h"

namespace {

enum sink_kind { SINK_TTY, SINK_PPDEV, SINK_LOG, SINK_CAT };

// A COM sink's lines, bit 0 DTR and bit 1 RTS: `used` follow the register's bits of the
// same name, the others stay low; an `inverted` line is low when keyed, high when released.
struct sink {
    std::atomic<bool> open{false};  // read by the crash handler, as are fd and kind
    std::atomic<int> fd{-1};        // the device; for CAT, rigctld's connection or -1
    std::atomic<int> kind{SINK_TTY};
    cat_link cat;
    std::thread releasing;    // a CAT radio's release on its way: Hamlib's answer can take 100 ms
    uint8_t lines = 0;        // the register's lines as last driven
    uint8_t used = 0;
    uint8_t inverted = 0;     // a subset of used; also the released state (0 on an LPT port)
    std::atomic<uint8_t> logged{0};  // a log sink's levels as last written
    std::atomic<bool> reported{false};  // a failure to drive is said once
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
const uint8_t BOTH_LINES = 3;
const int TIOCM_OF[] = {0, TIOCM_DTR, TIOCM_RTS, TIOCM_DTR | TIOCM_RTS};  // by line bits

bool is_com(int slot) { return slot < FIRST_LPT; }

// The line choices after a COM port's device: ",rts", ",dtr,-rts" ...
struct line_choice {
    const char* word;
    uint8_t line;
    bool inverted;
};
const line_choice CHOICES[] = {
    {"dtr", 1, false}, {"rts", 2, false}, {"-dtr", 1, true}, {"-rts", 2, true}};

// Reads the choices from `list` (after the first comma) into s.used and s.inverted;
// false with the failure in s.failure when a word is none of them.
bool read_choices(sink& s, const char* list, const char* name, const char* value) {
    s.used = 0;
    s.inverted = 0;
    for (;;) {
        size_t n = std::strcspn(list, ",");
        const line_choice* c = nullptr;
        for (const line_choice& k : CHOICES)
            if (std::strlen(k.word) == n && std::strncmp(k.word, list, n) == 0) c = &k;
        if (!c) {
            std::snprintf(s.failure, sizeof s.failure,
                          "PTT port %s (%s): \"%.*s\" is not a line; use dtr, rts, -dtr or -rts; "
                          "transmissions run without PTT.",
                          name, value, (int)n, list);
            return false;
        }
        s.used |= c->line;
        if (c->inverted) s.inverted |= c->line;
        else s.inverted &= (uint8_t)~c->line;
        if (!list[n]) return true;
        list += n + 1;
    }
}

// The levels at the connector for the register's lines.
uint8_t physical(const sink& s, uint8_t lines) { return (uint8_t)((lines & s.used) ^ s.inverted); }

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
void log_line(sink& s, bool com, uint8_t lines) {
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
    s.logged = lines;
    ssize_t ignored = write(s.fd.load(), text, (size_t)(p - text));
    (void)ignored;
}

void report(int slot, const char* refusal) {
    sink& s = sinks[slot];
    if (!refusal || s.reported.exchange(true)) return;
    std::fprintf(stderr, "PTT port %s (%s): cannot drive the lines: %s\n", NAMES[slot], s.path, refusal);
}

// Waits for a CAT release on its way: Hamlib takes one command at a time.
void finish_release(sink& s) {
    if (s.releasing.joinable()) s.releasing.join();
}

// A CAT radio's release runs on a thread of its own, so that the program thread goes on
// feeding the streams while Hamlib waits for the radio's answer.
void start_release(int slot) {
    static bool waited_at_exit = false;
    if (!waited_at_exit) waited_at_exit = std::atexit(pttline_settle) == 0;
    sinks[slot].releasing = std::thread([slot] {
        sink& r = sinks[slot];
        const char* refusal = cat_ptt(&r.cat, false);
        r.fd = r.cat.socket;
        report(slot, refusal);
    });
}

// Drives the lines; nullptr, or the device's refusal in words. A CAT radio is keyed while
// any line is; its release is answered later, on its own thread.
const char* drive(int slot, bool com, uint8_t lines, uint8_t before) {
    sink& s = sinks[slot];
    int fd = s.fd.load();
    if (com) {
        lines = physical(s, lines);
        before = physical(s, before);
    }
    switch (s.kind.load()) {
        case SINK_CAT: {
            if ((lines != 0) == (before != 0)) return nullptr;
            finish_release(s);
            if (lines == 0) {
                start_release(slot);
                return nullptr;
            }
            const char* refusal = cat_ptt(&s.cat, true);
            s.fd = s.cat.socket;
            return refusal;
        }
        case SINK_LOG:
            if (s.logged.load() != lines) log_line(s, com, lines);  // a change, as the log shows it
            return nullptr;
        case SINK_PPDEV: {
            unsigned char data = lines;
            return ioctl(fd, PPWDATA, &data) == 0 ? nullptr : std::strerror(errno);
        }
        default: {
            // One modem-control bit a call, as the line changes.
            for (uint8_t b = 1; b <= 2; b++) {
                if (((lines ^ before) & b) == 0) continue;
                if (ioctl(fd, (lines & b) ? TIOCMBIS : TIOCMBIC, &TIOCM_OF[b]) != 0) return std::strerror(errno);
            }
            return nullptr;
        }
    }
}

// Puts a tty's lines in the released state: the active-high ones low, the inverted ones
// high. Async-signal-safe.
bool release_tty(const sink& s, int fd) {
    int low = TIOCM_OF[BOTH_LINES & ~s.inverted], high = TIOCM_OF[s.inverted];
    return (!low || ioctl(fd, TIOCMBIC, &low) == 0) && (!high || ioctl(fd, TIOCMBIS, &high) == 0);
}

// Opens the device behind `path` as the slot's kind; -1 with errno and `why` on failure.
int open_device(int slot, const sink& s, const char* path, int* kind, const char** why) {
    if (std::strncmp(path, LOG_PREFIX, sizeof LOG_PREFIX - 1) == 0) {
        *kind = SINK_LOG;
        *why = "cannot open the log";
        return open(path + sizeof LOG_PREFIX - 1, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (is_com(slot)) {
        // No controlling terminal, no wait for carrier; the kernel raises DTR and RTS
        // on open, so both are put in the released state before anything else.
        *kind = SINK_TTY;
        *why = "cannot open";
        int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -1;
        int state;
        *why = "not a serial port with modem lines";
        if (!isatty(fd) || ioctl(fd, TIOCMGET, &state) != 0 || !release_tty(s, fd)) {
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
    if (s.open.load()) return nullptr;
    const char* value = std::getenv(VARIABLES[slot]);
    if (!value || !*value) value = DEFAULTS[slot];
    std::snprintf(s.path, sizeof s.path, "%s", value);
    s.lines = 0;
    s.reported = false;
    s.used = BOTH_LINES;
    s.inverted = 0;
    if (cat_named(value)) {
        const char* why = cat_open(value, &s.cat);
        if (why) {
            std::snprintf(s.failure, sizeof s.failure, "PTT port %s (%s): %s; transmissions run without PTT.",
                          NAMES[slot], value, why);
            return s.failure;
        }
        s.kind = SINK_CAT;
        s.fd = s.cat.socket;
        s.open = true;
        return nullptr;
    }
    char device[sizeof s.path];
    std::snprintf(device, sizeof device, "%s", value);
    char* comma = is_com(slot) ? std::strchr(device, ',') : nullptr;
    if (comma) {
        *comma = 0;
        if (!read_choices(s, comma + 1, NAMES[slot], value)) return s.failure;
    }
    int kind;
    const char* why;
    int fd = open_device(slot, s, device, &kind, &why);
    if (fd < 0) {
        std::snprintf(s.failure, sizeof s.failure, "PTT port %s (%s): %s: %s; transmissions run without PTT.",
                      NAMES[slot], value, why, std::strerror(errno));
        return s.failure;
    }
    s.kind = kind;
    s.fd = fd;
    s.open = true;
    if (kind == SINK_LOG) log_line(s, is_com(slot), s.inverted);
    return nullptr;
}

void pttline_set(int slot, uint8_t lines) {
    sink& s = sinks[slot];
    if (!s.open.load() || lines == s.lines) return;
    uint8_t before = s.lines;
    s.lines = lines;
    report(slot, drive(slot, is_com(slot), lines, before));
}

int pttline_keyed() {
    int keyed = -1;
    for (const sink& s : sinks) {
        if (!s.open.load()) continue;
        if (s.lines) return 1;
        keyed = 0;
    }
    return keyed;
}

void pttline_release_all() {
    for (int slot = 0; slot < PTT_LINES; slot++) {
        sink& s = sinks[slot];
        int fd = s.fd.load();
        if (!s.open.load()) continue;
        switch (s.kind.load()) {
            // A radio on a direct CAT port needs Hamlib, which a handler cannot call.
            case SINK_CAT:
                if (fd >= 0) cat_release_now(fd);
                break;
            case SINK_LOG:
                // Released already: the exit handler after a clean exit writes no second line.
                if (s.logged.load() != s.inverted) log_line(s, is_com(slot), s.inverted);
                break;
            case SINK_PPDEV: {
                unsigned char zero = 0;
                ioctl(fd, PPWDATA, &zero);
                break;
            }
            default: release_tty(s, fd); break;
        }
    }
}

// Every way out that runs the exit handlers waits here for the releases on their way.
void pttline_settle() {
    for (sink& s : sinks) finish_release(s);
}

void pttline_close_all() {
    for (sink& s : sinks) {
        if (!s.open.exchange(false)) continue;
        finish_release(s);
        int fd = s.fd.exchange(-1);
        if (s.kind.load() == SINK_CAT) cat_close(&s.cat);
        else close(fd);
        s.lines = 0;
    }
}
