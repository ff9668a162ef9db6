/*
 * Owns the memory of nine sample buffers and the globals that describe the active one.
 * alociraj_buffere has to succeed before samples are filled or read, and free_buffere gives the
 * memory back. main_buffer, main_lenght and the range pair mirror the buffer at rx_active, and
 * set_active_buffer swaps them together.
 */
#include "audio/buffers.h"

#include <cstdlib>
#include <cstring>

#include "core/settings.h"

buffers buf[9];
int rx_active = MAIN_BUF;
int old_rx_active = -1;
unsigned char* main_buffer = nullptr;
uint32_t main_lenght = 0;
uint32_t main_alloc = 0;
uint32_t buf_pos1 = 0;
int32_t brojac = 0;
uint32_t range_start = 0, range_end = 0;
uint32_t block_start = 0, block_end = 0;
uint32_t main_pos = 0;
int selected_copy = 0;

namespace {

const uint32_t KB = 1024;
const long SHORT_SECONDS = 15;
const long MAIN_SECONDS = 155;
const long SHORT_PERIOD_SECONDS = 65;  // one 1.0-minute period plus five seconds

}  // namespace

// At 44100 Hz, 15 seconds are 661500 samples, which become 646 whole kilobytes, 661504 samples.
uint32_t buffer_length(long seconds) { return (uint32_t)((seconds * DSP_SPEED / KB + 1) * KB); }

bool alociraj_buffere() {
    for (int k = 0; k < MAIN_BUF; k++) {
        buf[k].zauzet = buf[k].block1 = buf[k].block2 = 0;
        buf[k].duzina = buffer_length(SHORT_SECONDS);
        buf[k].handler = (unsigned char*)std::malloc(buf[k].duzina);
    }
    main_alloc = buffer_length(MAIN_SECONDS);
    buffers& m = buf[MAIN_BUF];
    m.handler = (unsigned char*)std::malloc(main_alloc);
    if (!m.handler) return false;
    m.duzina = main_alloc;
    m.zauzet = m.block1 = m.block2 = 0;
    main_pos = 0;
    main_buffer = m.handler;
    main_lenght = m.duzina;
    rx_active = MAIN_BUF;
    return true;
}

// One kilobyte of silence copied over each following kilobyte: the buffers' lengths
// are whole kilobytes.
void clear_samples(int k, uint32_t length) {
    unsigned char* p = buf[k].handler;
    std::memset(p, SILENCE, KB);
    for (uint32_t at = KB; at < length; at += KB) std::memcpy(p + at, p, KB);
}

void ocisti_buffere() {
    clear_samples(MAIN_BUF, main_lenght);
    // The main buffer serves as the silent source, so it must be cleared first and over at least a
    // short buffer's length.
    for (int k = 0; k < MAIN_BUF; k++) std::memcpy(buf[k].handler, buf[MAIN_BUF].handler, buf[k].duzina);
}

void set_active_buffer(int k) {
    // The live pick goes back to the old buffer before rx_active changes, or it would land in the
    // new one.
    buf[rx_active].block1 = range_start;
    buf[rx_active].block2 = range_end;
    rx_active = k;
    main_buffer = buf[k].handler;
    main_lenght = buf[k].duzina;
    range_start = buf[k].block1;
    range_end = buf[k].block2;
}

void change_mainlenght() {
    // Changes the length in use and not the memory, which is allocated for the longer case.
    buf[MAIN_BUF].duzina = buffer_length(PERIOD == 2 ? MAIN_SECONDS : SHORT_PERIOD_SECONDS);
    if (rx_active == MAIN_BUF) main_lenght = buf[MAIN_BUF].duzina;
}

void buffers_reset() {
    old_rx_active = -1;
    buf_pos1 = 0;
    brojac = 0;
    range_start = range_end = 0;
    block_start = block_end = 0;
    main_pos = 0;
    selected_copy = 0;
}

void free_buffere() {
    for (buffers& b : buf) {
        std::free(b.handler);
        b.handler = nullptr;
    }
    // This pointer aliases one of the blocks just freed.
    main_buffer = nullptr;
}
