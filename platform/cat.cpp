/*
 * Turns a text setting into an open Hamlib rig and keys its PTT through it. Opening parses the
 * text into a model and a path, configures and opens the rig, then sends PTT off before reporting
 * success. For rigctld it also works out which of the process's descriptors Hamlib's connection
 * uses, by comparing the sockets before and after opening. That descriptor is kept in the link, so
 * that PTT can be released with a bare write, without calling Hamlib.
 */
#include "platform/cat.h"

#include <hamlib/rig.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char HAMLIB_PREFIX[] = "hamlib:";
const char RIGCTLD_PREFIX[] = "rigctld:";
const char LOOPBACK[] = "127.0.0.1";
const char RELEASE[] = "T 0\n";  // rigctld's command for PTT off
// Descriptors from 1024 up are not searched; a connection there counts as not found.
const int SCANNED_FDS = 1024;

// Every failure text is built here, so a caller that keeps one must copy it before the next
// failure.
char failure[400];

bool starts(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A decimal number of one to nine digits.
bool is_number(const char* text) {
    size_t n = std::strspn(text, "0123456789");
    // At most nine digits, so the value (up to 999999999) fits an int and atol cannot overflow.
    return n > 0 && n < 10 && text[n] == 0;
}

// True when `fd` is connected over TCP to `port`.
bool connects_to(int fd, int port) {
    sockaddr_storage peer;
    socklen_t size = sizeof peer;
    // Fails for a closed descriptor or one that is no connected socket, which lets the scan try
    // every number.
    if (getpeername(fd, (sockaddr*)&peer, &size) != 0) return false;
    if (peer.ss_family == AF_INET) return ntohs(((sockaddr_in*)&peer)->sin_port) == port;
    if (peer.ss_family == AF_INET6) return ntohs(((sockaddr_in6*)&peer)->sin6_port) == port;
    return false;
}

// The descriptors connected over TCP to `port`. Hamlib keeps its connection to itself;
// the one that rig_open adds to this set is rigctld's.
std::bitset<SCANNED_FDS> connected_to(int port) {
    std::bitset<SCANNED_FDS> found;
    for (int fd = 0; fd < SCANNED_FDS; fd++)
        if (connects_to(fd, port)) found.set((size_t)fd);
    return found;
}

// The lowest descriptor of the set, or -1.
int first_of(const std::bitset<SCANNED_FDS>& fds) {
    for (int fd = 0; fd < SCANNED_FDS; fd++)
        if (fds[(size_t)fd]) return fd;
    return -1;
}

// "hamlib:MODEL:DEVICE[:SPEED]" into its parts; the device may hold colons itself
// (/dev/serial/by-path/...), so only a last part of digits is the speed.
const char* read_hamlib(const char* rest, rig_model_t* model, char* device, size_t size, char* speed) {
    // The first colon ends the model: "1035:/dev/ttyUSB0:38400" gives 1035, /dev/ttyUSB0 and
    // 38400.
    const char* colon = std::strchr(rest, ':');
    char number[16];
    if (!colon || (size_t)(colon - rest) >= sizeof number) return "write hamlib:MODEL:DEVICE[:SPEED]";
    std::snprintf(number, sizeof number, "%.*s", (int)(colon - rest), rest);
    if (!is_number(number)) return "the Hamlib rig model is a number (rigctl -l lists them)";
    *model = (rig_model_t)std::atol(number);
    std::snprintf(device, size, "%s", colon + 1);
    char* last = std::strrchr(device, ':');
    if (last && is_number(last + 1)) {
        // 16 is the size of the caller's array. Without a speed it is left untouched, so the
        // caller's empty string means none given.
        std::snprintf(speed, 16, "%s", last + 1);
        *last = 0;
    }
    // Tested after the speed is cut off: "1::9600" leaves an empty device and is refused.
    return *device ? nullptr : "write hamlib:MODEL:DEVICE[:SPEED]";
}

// "rigctld:[HOST:]PORT" into Hamlib's "HOST:PORT".
const char* read_rigctld(const char* rest, char* address, size_t size, int* port) {
    const char* colon = std::strrchr(rest, ':');
    const char* digits = colon ? colon + 1 : rest;
    if (!is_number(digits) || std::atol(digits) < 1 || std::atol(digits) > 65535)
        return "write rigctld:[HOST:]PORT with a TCP port number";
    *port = (int)std::atol(digits);
    if (!colon || colon == rest) std::snprintf(address, size, "%s:%d", LOOPBACK, *port);
    else std::snprintf(address, size, "%s", rest);
    return nullptr;
}

// The failure in words, without the line end Hamlib's texts carry.
const char* say(const char* first, const char* second) {
    std::snprintf(failure, sizeof failure, "%s%s", first, second);
    size_t n = std::strlen(failure);
    while (n && (failure[n - 1] == '\n' || failure[n - 1] == ' ')) failure[--n] = 0;
    return failure;
}

}  // namespace

bool cat_named(const char* value) { return starts(value, HAMLIB_PREFIX) || starts(value, RIGCTLD_PREFIX); }

// The value must have passed cat_named: whatever lacks the rigctld prefix is parsed as if it began
// with "hamlib:". The link is written only once rig_open has succeeded.
const char* cat_open(const char* value, cat_link* link) {
    rig_set_debug(RIG_DEBUG_NONE);
    bool network = starts(value, RIGCTLD_PREFIX);
    rig_model_t model = RIG_MODEL_NETRIGCTL;
    char path[256], speed[16] = "";
    int port = 0;
    const char* wrong = network ? read_rigctld(value + sizeof RIGCTLD_PREFIX - 1, path, sizeof path, &port)
                                : read_hamlib(value + sizeof HAMLIB_PREFIX - 1, &model, path, sizeof path, speed);
    if (wrong) return say(wrong, "");
    RIG* rig = rig_init(model);
    if (!rig) return say("Hamlib has no such rig model", " (rigctl -l lists them)");
    rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), path);
    if (*speed) rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), speed);
    if (!network) rig_set_conf(rig, rig_token_lookup(rig, "ptt_type"), "RIG");
    // Taken before opening, so that another connection to the same port is not mistaken for
    // Hamlib's: {5} before and {5, 8} after leaves 8.
    std::bitset<SCANNED_FDS> before = network ? connected_to(port) : std::bitset<SCANNED_FDS>();
    int e = rig_open(rig);
    if (e != RIG_OK) {
        rig_cleanup(rig);
        return say(network ? "cannot reach rigctld: " : "cannot open the radio: ", rigerror2(e));
    }
    link->rig = rig;
    link->port = port;
    link->socket = network ? first_of(connected_to(port) & ~before) : -1;
    if (network && link->socket < 0)
        std::fprintf(stderr, "rigctld (%s): its connection is not found; a crash leaves PTT as it is.\n", path);
    // Unkeys a transmitter left on, and shows at once whether the radio accepts PTT commands.
    int e_off = rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF);
    if (e_off != RIG_OK) {
        cat_close(link);
        return say("the radio refuses PTT off: ", rigerror2(e_off));
    }
    return nullptr;
}

const char* cat_ptt(cat_link* link, bool keyed) {
    // The command goes first, since Hamlib may reconnect during it; the descriptor is checked
    // afterwards. A socket of -1 stays -1.
    int e = rig_set_ptt(link->rig, RIG_VFO_CURR, keyed ? RIG_PTT_ON : RIG_PTT_OFF);
    // A stale descriptor could by now be another file, which a crash would write into.
    if (link->socket >= 0 && !connects_to(link->socket, link->port)) link->socket = first_of(connected_to(link->port));
    return e == RIG_OK ? nullptr : say(rigerror2(e), "");
}

void cat_release_now(int socket) {
    // Sends the four characters without the terminating zero; the reply is not read.
    ssize_t ignored = write(socket, RELEASE, sizeof RELEASE - 1);
    (void)ignored;
}

void cat_close(cat_link* link) {
    // The link is reset below, so closing it twice does nothing the second time.
    if (!link->rig) return;
    rig_close(link->rig);
    rig_cleanup(link->rig);
    *link = cat_link();
}
