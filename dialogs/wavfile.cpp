#include "dialogs/wavfile.h"

#include <chrono>
#include <cstring>

#include "audio/buffers.h"

unsigned char bafer[256];
int pointer = 0;
int duzina = 0;

namespace {

const int HEADER_BYTES = 36;  // read before the search for the data chunk
const int OFF_RATE = 24, OFF_BLOCK_ALIGN = 32, OFF_BITS = 34;

// The header as written, up to the data size: RIFF size and both rates filled in.
const unsigned char zaglavlje[40] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a',
};
const int OFF_RIFF_SIZE = 4, OFF_BYTE_RATE = 28, OFF_DATA_SIZE = 40;

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> 8 * i);
}

uint32_t little32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

const uint32_t CHECK_EVERY_BYTES = 4096;  // a read this long takes well under a millisecond
const auto READING_EVERY = std::chrono::milliseconds(1);

// Byte-wise search: after a "d" the next three bytes are read whole; a mismatch resumes
// the search after them. False when the file ends first. A file may hold gigabytes
// before its data chunk, or none: reading() is called about once a millisecond.
bool find_data_chunk(FILE* f, void (*reading)()) {
    auto called = std::chrono::steady_clock::now();
    for (uint32_t n = 1;; n++) {
        if (reading && n % CHECK_EVERY_BYTES == 0 && std::chrono::steady_clock::now() - called >= READING_EVERY) {
            reading();
            called = std::chrono::steady_clock::now();
        }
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
uint32_t hold_samples(FILE* f, unsigned char* s, uint32_t n, uint32_t left, float step,
                      void (*progress)(uint32_t, uint32_t)) {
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
        if (t % WAV_PROGRESS_EVERY == 0) progress(t, n);
    }
    return t;
}

// The same for a step of exactly 1, where the position's whole part is t + 1 at every
// index (exact in single precision below 2^24): each index takes the next byte, so the
// bytes are read straight into the buffer. Exactly the file's bytes, with no held one
// after them, so that Save writes the file's data back unchanged. The progress is
// reported where the loop's last report would leave it.
uint32_t copy_samples(FILE* f, unsigned char* s, uint32_t n, uint32_t left, void (*progress)(uint32_t, uint32_t)) {
    uint32_t t = (uint32_t)std::fread(s, 1, left < n ? left : n, f);
    progress(t > 0 ? (t - 1) / WAV_PROGRESS_EVERY * WAV_PROGRESS_EVERY : 0, n);
    return t;
}

}  // namespace

int uzmi_podatak(FILE* handle, unsigned char* data) {
    if (pointer == 0) {
        duzina = (int)std::fread(bafer, 1, sizeof bafer, handle);
        if (duzina < 1) return -1;
    }
    *data = bafer[pointer++];
    if (pointer == duzina) pointer = 0;
    return 1;
}

const char* wav_read_header(FILE* f, wav_format* w, void (*reading)()) {
    pointer = duzina = 0;
    unsigned char header[HEADER_BYTES];
    if (std::fread(header, 1, HEADER_BYTES, f) != HEADER_BYTES) return "Format";
    if (header[OFF_BLOCK_ALIGN] != 1) return "Not mono";
    if (header[OFF_BITS] != 8) return "Not 8bit";
    w->rate = little32(header + OFF_RATE);
    if (w->rate == 0) return "Format";
    if (!find_data_chunk(f, reading)) return "Format";
    unsigned char size[4];
    if (std::fread(size, 1, 4, f) != 4) return "Format";
    w->left = little32(size);
    return nullptr;
}

// Reading ends at the end of the data chunk, of the file, or of the buffer; the rest is
// silence.
const char* wav_read_samples(FILE* f, wav_format w, long rate, unsigned char* s, uint32_t n,
                             void (*progress)(uint32_t done, uint32_t total)) {
    float step = (float)w.rate / (float)rate;
    uint32_t t = step == 1.0f ? copy_samples(f, s, n, w.left, progress) : hold_samples(f, s, n, w.left, step, progress);
    std::memset(s + t, SILENCE, n - t);
    return std::ferror(f) ? "Read" : nullptr;
}

void wav_header(unsigned char* out, uint32_t n, long rate) {
    std::memcpy(out, zaglavlje, sizeof zaglavlje);
    put32(out + OFF_RIFF_SIZE, n + 36);
    put32(out + OFF_RATE, (uint32_t)rate & 0xFFFF);
    put32(out + OFF_BYTE_RATE, (uint32_t)rate & 0xFFFF);
    put32(out + OFF_DATA_SIZE, n);
}
