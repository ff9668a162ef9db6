#include "dialogs/wav.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/input.h"
#include "core/quit.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "dialogs/wavfile.h"
#include "platform/files.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"

namespace {

const int BOX_X = WAV_BOX.x1, BOX_Y = WAV_BOX.y1, BOX_STEP = SHORT_STEP;
const int BOX_W = WAV_BOX.x2 - WAV_BOX.x1, BOX_H = WAV_BOX.y2 - WAV_BOX.y1;
const int ENTRY_CHARS = 8;
const int BAR_STEPS = WAV_BAR.x2 - WAV_BAR.x1;  // the progress bar's width in pixels
const int DONE_MS = 300;       // the full bar stays this long
const int MESSAGE_MS = 2000;   // a failure stays this long
const int HOLD_MASKA = 3;      // the box covers the waveform
const uint32_t PIECE = 30000;  // bytes written between progress redraws

void place_box(int buffer_number) {
    dlg_x1 = BOX_X + BOX_STEP * buffer_number;
    dlg_y1 = BOX_Y;
    dlg_x1l = BOX_W;
    dlg_y1l = BOX_H;
}

// A region of the layout's dialog where the dialog stands now.
region placed(region r) { return moved(r, dlg_x1 - BOX_X, dlg_y1 - BOX_Y); }

void clear_box() { box(dlg_x1, dlg_y1, dlg_x1 + dlg_x1l, dlg_y1 + dlg_y1l); }

void say(const char* text, int dx, int dy) { textout_ex(screen, font, text, dlg_x1 + dx, dlg_y1 + dy, COL_WHITE, -1); }

void title(const char* text) { say(text, 6, 3); }

// A two-line failure, held in the box.
void fail_message(const char* first, const char* second, int dx) {
    say(first, dx, 8);
    say(second, dx, 18);
    wait_ticking(MESSAGE_MS, HOLD_MASKA);
}

void progress_frame() { region_box(placed(WAV_PROGRESS)); }

void progress_to(int width) {
    region bar = placed(WAV_BAR);
    bar.x2 = bar.x1 + width;
    region_fill(bar, COL_YELLOW);
}

// The progress of a long operation: the bar filled in proportion.
void progress_of(uint32_t done, uint32_t total) { progress_to((int)((uint64_t)BAR_STEPS * done / total)); }

// A long read goes on under the tick, as a waiting loop does.
void tick_while_reading() {
    kuca(HOLD_MASKA);
    check_signals();
}

// Digits, ":;<=>?@" and capitals; letters typed in lower case count as capitals.
void read_entry() {
    int n = 0;
    unos[0] = 0;
    ispis_unos(unos);
    for (;;) {
        kkk = wait_key(3) & 0xFF;
        int c = kkk;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (c == CH_ENTER) return;
        if (c == CH_ESCAPE) {
            unos[0] = 0;
            return;
        }
        if (c >= '0' && c <= 'Z' && n < ENTRY_CHARS) {
            unos[n++] = (char)c;
        } else if (c == CH_BACKSPACE && n > 0) {
            n--;
        } else {
            continue;
        }
        unos[n] = 0;
        ispis_unos(unos);
    }
}

std::string file_name() { return dos_path((std::string("WAV\\") + unos + ".WAV").c_str()); }

void save_named(int k) {
    if (wav_save(file_name().c_str(), k)) {
        wait_ticking(DONE_MS, HOLD_MASKA);
        return;
    }
    clear_box();
    title("Error !!!");
    wait_ticking(MESSAGE_MS, HOLD_MASKA);
}

// Opens `path` for reading when it is a regular file. A FIFO or a device named like a
// WAV file would block the open or the reads for ever: it is opened without waiting and
// refused. nullptr with *not_regular telling the two failures apart.
FILE* open_regular(const char* path, bool* not_regular) {
    *not_regular = false;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        *not_regular = true;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

void load(int k) {
    bool not_regular;
    FILE* f = open_regular(file_name().c_str(), &not_regular);
    if (!f) {
        if (not_regular)
            fail_message("Not a regular", "file !!", 6);
        else
            fail_message("File not", "found !!", 16);
        return;
    }
    const char* failure = wav_load(f, k);
    if (failure)
        fail_message(failure, "error !!", 6);
    else
        wait_ticking(DONE_MS, HOLD_MASKA);
    std::fclose(f);
}

// Every excursion from silence scaled by the entry's percentage, clipped to 0..255.
void change_volume(int k) {
    title("Changing vol.");
    progress_frame();
    float f = (float)std::strtol(unos, nullptr, 10) / 100.0f;
    unsigned char* s = buf[k].handler;
    uint32_t n = buf[k].duzina;
    for (uint32_t i = 0; i < n; i++) {
        float v = (float)(s[i] - SILENCE) * f;
        v = v < -128.0f ? -128.0f : v > 127.0f ? 127.0f : v;
        s[i] = (unsigned char)((int)v + SILENCE);
        if (i % WAV_PROGRESS_EVERY == 0) progress_of(i + 1, n);
    }
    wait_ticking(DONE_MS, HOLD_MASKA);
}

}  // namespace

void ispis_unos(const char* text) {
    int k = (int)std::strlen(text);
    region_box(placed(WAV_ENTRY));
    say(text, 7, 17);
    hline(screen, dlg_x1 + 8 + 8 * k, dlg_y1 + 23, dlg_x1 + 13 + 8 * k, COL_WHITE);
}

const char* wav_load(FILE* f, int k) {
    wav_format w;
    const char* refused = wav_read_header(f, &w, tick_while_reading);
    if (refused) return refused;
    title("Loading...");
    progress_frame();
    const char* failure = wav_read_samples(f, w, DSP_SPEED, buf[k].handler, buf[k].duzina, progress_of);
    buf[k].zauzet = 1;
    return failure;
}

// Up to the last sample that is not silence, one sample at least, through a new file
// that replaces the old one only once every byte is written and on disk.
bool wav_save(const char* path, int k) {
    new_file out;
    if (!file_begin(out, path)) return false;
    title("Saving...");
    const unsigned char* s = buf[k].handler;
    uint32_t n = buf[k].duzina;
    while (n > 1 && s[n - 1] == SILENCE) n--;
    unsigned char header[WAV_HEADER_BYTES];
    wav_header(header, n, DSP_SPEED);
    bool ok = file_write(out, header, sizeof header);
    progress_frame();
    for (uint32_t done = 0; ok && done < n; done += PIECE) {
        progress_of(done, n);
        ok = file_write(out, s + done, n - done < PIECE ? n - done : PIECE);
    }
    if (!ok) {
        file_abandon(out);
        return false;
    }
    progress_to(BAR_STEPS);
    return file_commit(out);
}

void load_save(int buffer_number, int izbor) {
    place_box(buffer_number);
    kuca(1);
    mouse_Hide();
    BITMAP* under = create_bitmap(dlg_x1l + 1, dlg_y1l + 1);
    if (under) blit(screen, under, dlg_x1, dlg_y1, 0, 0, dlg_x1l + 1, dlg_y1l + 1);
    clear_box();
    if (izbor == IZBOR_SAVE) title("Save filename");
    if (izbor == IZBOR_LOAD) title("Load filename");
    if (izbor == IZBOR_VOLUME) {
        title("Change volume");
        say("%", 86, 16);
    }
    read_entry();
    mouse_Hide();
    clear_box();
    if (unos[0]) {
        if (izbor == IZBOR_SAVE) save_named(buffer_number);
        if (izbor == IZBOR_LOAD) load(buffer_number);
        if (izbor == IZBOR_VOLUME) change_volume(buffer_number);
    }
    mouse_Hide();
    if (under) {
        blit(under, screen, 0, 0, dlg_x1, dlg_y1, dlg_x1l + 1, dlg_y1l + 1);
        destroy_bitmap(under);
    }
}
