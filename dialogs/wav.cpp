#include "dialogs/wav.h"

#include <allegro.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "platform/files.h"
#include "screen/grafika.h"
#include "screen/mouse.h"

unsigned char bafer[256];
int pointer = 0;
int duzina = 0;

namespace {

const int BOX_X = 169, BOX_Y = 32, BOX_STEP = 50;  // buffer 0's box; the next one 50 to the right
const int BOX_W = 120, BOX_H = 31;
const int ENTRY_CHARS = 8;
const int HEADER_BYTES = 36;  // read before the search for the data chunk
const int OFF_RATE = 24, OFF_BLOCK_ALIGN = 32, OFF_BITS = 34;
const int BAR_STEPS = 105;     // the progress bar's width in pixels
const int BAR_EVERY = 1000;    // samples between progress redraws (load, volume)
const int DONE_MS = 300;       // the full bar stays this long
const int MESSAGE_MS = 2000;   // a failure stays this long
const int HOLD_MASKA = 3;      // the box covers the waveform
const uint32_t PIECE = 30000;  // bytes written between progress redraws

// The header as written, up to the data size: RIFF size and both rates filled in.
const unsigned char zaglavlje[40] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a',
};
const int OFF_RIFF_SIZE = 4, OFF_BYTE_RATE = 28, OFF_DATA_SIZE = 40;

void place_box(int buffer_number) {
    dlg_x1 = BOX_X + BOX_STEP * buffer_number;
    dlg_y1 = BOX_Y;
    dlg_x1l = BOX_W;
    dlg_y1l = BOX_H;
}

void clear_box() { box(dlg_x1, dlg_y1, dlg_x1 + dlg_x1l, dlg_y1 + dlg_y1l); }

void say(const char* text, int dx, int dy) { textout_ex(screen, font, text, dlg_x1 + dx, dlg_y1 + dy, COL_WHITE, -1); }

void title(const char* text) { say(text, 6, 3); }

// A two-line failure, held in the box.
void fail_message(const char* first, const char* second, int dx) {
    say(first, dx, 8);
    say(second, dx, 18);
    wait_ticking(MESSAGE_MS, HOLD_MASKA);
}

void progress_frame() { box(dlg_x1 + 6, dlg_y1 + 15, dlg_x1 + 113, dlg_y1 + 25); }

void progress_to(int width) { rectfill(screen, dlg_x1 + 7, dlg_y1 + 16, dlg_x1 + 7 + width, dlg_y1 + 24, COL_YELLOW); }

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> 8 * i);
}

uint32_t little32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Byte-wise search: after a "d" the next three bytes are read whole; a mismatch resumes
// the search after them. False when the file ends first.
bool find_data_chunk(FILE* f) {
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) return false;
        if (c != 'd') continue;
        unsigned char next[3];
        if (std::fread(next, 1, 3, f) != 3) return false;
        if (std::memcmp(next, "ata", 3) == 0) return true;
    }
}

// Sample-and-hold through the byte reader: for each index the position moves on by
// `step`, and when its whole part changes the bytes passed over are read, the last one
// held. Stops at the index where the data runs out (that index keeps the held byte) or
// at the buffer's end. Returns the number of indices stored.
uint32_t hold_samples(FILE* f, unsigned char* s, uint32_t n, uint32_t left, float step) {
    float p = 0.0f, q = 0.0f;
    unsigned char h = SILENCE;
    bool ended = false;
    uint32_t t = 0;
    for (; t < n && !ended; t++) {
        p += step;
        int64_t due = (int64_t)p - (int64_t)q;  // file bytes that this index moves on
        if (due != 0) {
            for (; due > 0; due--) {
                unsigned char b;
                if (left == 0 || uzmi_podatak(f, &b) < 0) {
                    ended = true;
                    break;
                }
                left--;
                h = b;
            }
            q = p;
        }
        s[t] = h;
        if (t % BAR_EVERY == 0) progress_to((int)((uint64_t)BAR_STEPS * t / n));
    }
    return t;
}

// The same for a step of exactly 1, where the position's whole part is t + 1 at every
// index (exact in single precision below 2^24): each index takes the next byte, so the
// bytes are read straight into the buffer. Exactly the file's bytes, with no held one
// after them, so that Save writes the file's data back unchanged. The bar is drawn where
// the loop's last redraw would leave it.
uint32_t copy_samples(FILE* f, unsigned char* s, uint32_t n, uint32_t left) {
    uint32_t t = (uint32_t)std::fread(s, 1, left < n ? left : n, f);
    uint32_t last_redraw = t > 0 ? (t - 1) / BAR_EVERY * BAR_EVERY : 0;
    progress_to((int)((uint64_t)BAR_STEPS * last_redraw / n));
    return t;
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

void save(int k) {
    if (wav_save(file_name().c_str(), k)) {
        wait_ticking(DONE_MS, HOLD_MASKA);
        return;
    }
    clear_box();
    title("Error !!!");
    wait_ticking(MESSAGE_MS, HOLD_MASKA);
}

void load(int k) {
    FILE* f = std::fopen(file_name().c_str(), "rb");
    if (!f) {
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
        if (i % BAR_EVERY == 0) progress_to((int)((uint64_t)BAR_STEPS * (i + 1) / n));
    }
    wait_ticking(DONE_MS, HOLD_MASKA);
}

}  // namespace

void ispis_unos(const char* text) {
    int k = (int)std::strlen(text);
    box(dlg_x1 + 5, dlg_y1 + 15, dlg_x1 + 79, dlg_y1 + 25);
    say(text, 7, 17);
    hline(screen, dlg_x1 + 8 + 8 * k, dlg_y1 + 23, dlg_x1 + 13 + 8 * k, COL_WHITE);
}

int uzmi_podatak(FILE* handle, unsigned char* data) {
    if (pointer == 0) {
        duzina = (int)std::fread(bafer, 1, sizeof bafer, handle);
        if (duzina < 1) return -1;
    }
    *data = bafer[pointer++];
    if (pointer == duzina) pointer = 0;
    return 1;
}

// Sample-and-hold from the file's rate r to DSP_SPEED: buffer index t holds the file's
// byte trunc((t + 1) * r / DSP_SPEED) - 1, silence before the first. Reading ends at the
// end of the data chunk, of the file, or of the buffer; the rest is silence.
const char* wav_load(FILE* f, int k) {
    pointer = duzina = 0;
    unsigned char header[HEADER_BYTES];
    if (std::fread(header, 1, HEADER_BYTES, f) != HEADER_BYTES) return "Format";
    if (header[OFF_BLOCK_ALIGN] != 1) return "Not mono";
    if (header[OFF_BITS] != 8) return "Not 8bit";
    uint32_t rate = little32(header + OFF_RATE);
    if (rate == 0) return "Format";
    float step = (float)rate / (float)DSP_SPEED;
    if (!find_data_chunk(f)) return "Format";
    unsigned char size[4];
    if (std::fread(size, 1, 4, f) != 4) return "Format";
    uint32_t left = little32(size);  // bytes of the data chunk not yet read
    title("Loading...");
    progress_frame();
    uint32_t n = buf[k].duzina;
    uint32_t t = step == 1.0f ? copy_samples(f, buf[k].handler, n, left) : hold_samples(f, buf[k].handler, n, left, step);
    std::memset(buf[k].handler + t, SILENCE, n - t);
    buf[k].zauzet = 1;
    return std::ferror(f) ? "Read" : nullptr;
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
    unsigned char header[OFF_DATA_SIZE + 4];
    std::memcpy(header, zaglavlje, sizeof zaglavlje);
    put32(header + OFF_RIFF_SIZE, n + 36);
    put32(header + OFF_RATE, (uint32_t)DSP_SPEED & 0xFFFF);
    put32(header + OFF_BYTE_RATE, (uint32_t)DSP_SPEED & 0xFFFF);
    put32(header + OFF_DATA_SIZE, n);
    bool ok = file_write(out, header, sizeof header);
    progress_frame();
    for (uint32_t done = 0; ok && done < n; done += PIECE) {
        progress_to((int)((uint64_t)BAR_STEPS * done / n));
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
        if (izbor == IZBOR_SAVE) save(buffer_number);
        if (izbor == IZBOR_LOAD) load(buffer_number);
        if (izbor == IZBOR_VOLUME) change_volume(buffer_number);
    }
    mouse_Hide();
    if (under) {
        blit(under, screen, 0, 0, dlg_x1, dlg_y1, dlg_x1l + 1, dlg_y1l + 1);
        destroy_bitmap(under);
    }
}
