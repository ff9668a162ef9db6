// SAVE's in-place writer over any file text and any six levels: each value reads back
// through the reader, and every byte outside the six written fields is as it was. The
// expected text is built from the original's key offsets, written last to first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"

namespace {

struct level {
    const char* key;
    int* value;
    int range;
};
const level LEVELS[] = {
    {"MasterVolume=", &MASTER_VOLUME, 16}, {"MasterChannel=", &MASTER_CHANNEL, 4}, {"WaveVolume=", &WAVE_VOLUME, 16},
    {"WaveChannel=", &WAVE_CHANNEL, 4},    {"LineInVolume=", &LINEIN_VOLUME, 16},  {"LineInChannel=", &LINEIN_CHANNEL, 4},
};
const int COUNT = 6;

long offset_of(std::string& text, const char* key, char* piece) {
    if (text.empty()) return -1;
    FILE* f = fmemopen(&text[0], text.size(), "r");
    if (!f) std::abort();
    long at = find_key(f, key, piece);
    std::fclose(f);
    return at;
}

[[noreturn]] void fault(const char* what, const char* key) {
    std::fprintf(stderr, "%s: %s\n", key, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < COUNT) return 0;
    for (int i = 0; i < COUNT; i++) *LEVELS[i].value = data[i] % LEVELS[i].range;
    std::string before((const char*)data + COUNT, size - COUNT);
    char piece[80];
    long at[COUNT];
    const char* missing = nullptr;
    for (int i = 0; i < COUNT; i++) {
        at[i] = offset_of(before, LEVELS[i].key, piece);
        if (at[i] < 0 && !missing) missing = LEVELS[i].key;
    }
    std::string after = before;
    const char* said = change_levels(after);
    if (!said != !missing || (said && std::strcmp(said, missing) != 0)) fault("missing key misreported", said ? said : missing);
    if (missing) return 0;

    // Last offset first, so that a longer line does not move the fields before it.
    std::string want = before;
    for (long done = (long)want.size() + 1;;) {
        int next = -1;
        for (int i = 0; i < COUNT; i++)
            if (at[i] < done && (next < 0 || at[i] > at[next])) next = i;
        if (next < 0) break;
        done = at[next];
        char field[16];
        size_t len = (size_t)std::snprintf(field, sizeof field, "%d     ", *LEVELS[next].value);
        size_t from = (size_t)at[next] + std::strlen(LEVELS[next].key);
        size_t room = 0;
        for (; from + room < want.size() && room < len; room++) {
            bool line_break = want[from + room] == '\n' ||
                              (want[from + room] == '\r' && from + room + 1 < want.size() && want[from + room + 1] == '\n');
            if (line_break) break;
        }
        want.replace(from, room, field, len);
    }
    if (after != want) fault("bytes outside the written fields changed", "text");
    for (const level& l : LEVELS) {
        if (offset_of(after, l.key, piece) < 0) fault("line lost", l.key);
        if (read_number(piece + std::strlen(l.key)) != *l.value) fault("value does not read back", l.key);
    }
    return 0;
}
