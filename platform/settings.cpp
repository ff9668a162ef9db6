/*
 * Checks the environment variables in a fixed order and returns a message for the first that
 * fails, so a later bad value stays hidden until the earlier one is corrected. Nothing parsed here
 * is kept: the checks yield only a verdict or a sentence. The tables pair each variable with the
 * wording that completes its message.
 */
#include "platform/settings.h"

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/capture_sim.h"
#include "platform/cpu.h"
#include "platform/sbcard.h"

namespace {

struct setting {
    const char* name;
    const char* form;
};
const setting CARD = {"KESTRA_CARD",
                      "the card's jumpers as \"A220 I7 D1\" (base 210 to 260 in hex, IRQ 2 to 15, DMA 0 to 3) or \"none\""};
const setting LOWMEM = {"KESTRA_LOWMEM_KB", "a whole number of kilobytes from 0 to 960"};
const setting SEED = {"KESTRA_SIM_SEED", "a whole number from 0 to 4294967295, or nothing for a fresh band"};
// Free text, but not empty: an empty value would silently stand for the default.
const setting TEXTS[] = {
    {"KESTRA_CAPTURE", "alsa:DEVICE, wav:PATH, sim, sim:SETTINGS or silence"},
    {"KESTRA_SIM_TRUTH", "the path of a file for the simulated band's truth"},
    {"KESTRA_MIXER", "an ALSA mixer name such as \"default\" or \"hw:0\", or \"none\""},
    {"KESTRA_COM1", "a tty such as /dev/ttyS0, or log:PATH"},
    {"KESTRA_COM2", "a tty such as /dev/ttyS1, or log:PATH"},
    {"KESTRA_COM3", "a tty such as /dev/ttyS2, or log:PATH"},
    {"KESTRA_COM4", "a tty such as /dev/ttyS3, or log:PATH"},
    {"KESTRA_LPT1", "a parallel port such as /dev/parport0, or log:PATH"},
    {"KESTRA_LPT2", "a parallel port such as /dev/parport1, or log:PATH"},
};

// The variable must be set, since joining a null getenv result to a string is undefined.
std::string problem(const setting& s) {
    return std::string(s.name) + "=\"" + std::getenv(s.name) + "\" cannot be read: it takes " + s.form + ".";
}

// Decimal, or hexadecimal after 0x, as the band reads it; empty stands for a fresh seed.
bool seed_readable() {
    const char* v = std::getenv(SEED.name);
    if (!v || !*v) return true;
    // strtoull itself would skip leading blanks and accept a sign, wrapping "-1" to a huge number.
    if (!std::isdigit((unsigned char)*v)) return false;
    char* end;
    // strtoull leaves errno untouched on success, so a stale error would reject a good seed.
    errno = 0;
    unsigned long long n = std::strtoull(v, &end, 0);
    // "12x" fails on the leftover x, 4294967296 on the range.
    return errno == 0 && !*end && n <= 0xFFFFFFFFull;
}

}  // namespace

std::string settings_problem() {
    if (!sbcard_setting_readable()) return problem(CARD);
    if (!lowmem_setting_readable()) return problem(LOWMEM);
    if (!seed_readable()) return problem(SEED);
    for (const setting& s : TEXTS) {
        const char* v = std::getenv(s.name);
        if (v && !*v) return problem(s);
    }
    const char* capture = std::getenv("KESTRA_CAPTURE");
    // The colon is part of the match, so plain "sim" skips the parser.
    if (capture && std::strncmp(capture, "sim:", 4) == 0) {
        sim_settings band;
        std::string why = sim_parse(capture + 4, band);
        if (!why.empty()) return std::string("KESTRA_CAPTURE=\"") + capture + "\" cannot be read: " + why + ".";
    }
    return "";
}
