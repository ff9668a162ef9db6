/*
 * Holds back ALSA's lines about a missing card and sums them up later. The handler, fold, prints
 * other lines until the first that names a missing card; it stores that one and drops all that
 * follow. alsa_output_checked turns the stored text into one message if the output did not open.
 */
#include "platform/alsa_errors.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// ALSA calls the handler from any thread that opens a device.
std::mutex lock;
bool card_missing = false;  // a card was found missing: every later line is a consequence of it
std::string missing;        // ALSA's words for it
bool said = false;

bool names_missing_card(const char* text) {
    return std::strstr(text, "cannot find card") || std::strstr(text, "Cannot get card index");
}

void fold(const char* file, int line, const char* function, int, const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::lock_guard<std::mutex> held(lock);
    if (card_missing) return;
    if (!names_missing_card(text)) {
        std::fprintf(stderr, "ALSA lib %s:%d:(%s) %s\n", file, line, function, text);
        return;
    }
    card_missing = true;
    missing = text;
}

}  // namespace

void alsa_errors_install() {
    const char* verbose = std::getenv("KESTRA_VERBOSE");
    // An empty value counts as unset. The null handler below restores ALSA's own printing.
    bool keep_all = verbose && *verbose && std::strcmp(verbose, "0") != 0;
    snd_lib_error_set_handler(keep_all ? nullptr : fold);
}

void alsa_output_checked(bool opened) {
    std::lock_guard<std::mutex> held(lock);
    // A successful open leaves card_missing set, so a later failed one can still be explained.
    if (opened || !card_missing || said) return;
    said = true;
    std::fprintf(stderr,
                 "ALSA finds no sound card (%s): nothing is played or recorded through it; "
                 "KESTRA_VERBOSE=1 shows ALSA's own messages.\n",
                 missing.c_str());
}
