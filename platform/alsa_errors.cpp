#include "platform/alsa_errors.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set once a card was found missing: every later line is a consequence of it.
std::atomic<bool> card_missing{false};

bool names_missing_card(const char* text) {
    return std::strstr(text, "cannot find card") || std::strstr(text, "Cannot get card index");
}

// Called by ALSA from any thread that opens a device.
void fold(const char* file, int line, const char* function, int, const char* fmt, ...) {
    if (card_missing.load()) return;
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (!names_missing_card(text)) {
        std::fprintf(stderr, "ALSA lib %s:%d:(%s) %s\n", file, line, function, text);
        return;
    }
    if (card_missing.exchange(true)) return;
    std::fprintf(stderr,
                 "ALSA finds no sound card (%s): nothing is played or recorded through it; "
                 "KESTRA_VERBOSE=1 shows ALSA's own messages.\n",
                 text);
}

}  // namespace

void alsa_errors_install() {
    const char* verbose = std::getenv("KESTRA_VERBOSE");
    bool keep_all = verbose && *verbose && std::strcmp(verbose, "0") != 0;
    snd_lib_error_set_handler(keep_all ? nullptr : fold);
}
