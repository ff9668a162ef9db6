// The nine sample buffers: eight short ones (Buf#1..Buf#8, 15 s) and the main one
// (155 s of memory, 65 or 155 s in use), 8-bit unsigned mono at DSP_SPEED, 128 = silence.
// Allocated once at start-up; the active one is what the screen shows and playback reads.
#pragma once
#include <cstdint>

const unsigned char SILENCE = 128;
const int MAIN_BUF = 8;  // index of the main buffer in buf

struct buffers {
    uint32_t zauzet;           // 1 = holds material
    uint32_t block1;           // pick pointer kept for the buffer, 0 = none
    uint32_t block2;           // end of the pick range
    unsigned char* handler;    // the sample memory
    uint32_t duzina;           // valid samples
};

extern buffers buf[9];
extern int rx_active;               // the active buffer, 0..8
extern int old_rx_active;           // the one active before the last change, -1 at start
extern unsigned char* main_buffer;  // memory of the active buffer
extern uint32_t main_lenght;        // working length of the active buffer, samples
extern uint32_t main_alloc;         // samples of memory behind the main buffer (155 s)
extern uint32_t buf_pos1;           // playback read position in the active buffer
extern int32_t brojac;              // repeat counter of slowed-down playback
extern uint32_t range_start, range_end;  // pick pointer and pick-range end of the active buffer
extern uint32_t block_start, block_end;  // the marked block of the main buffer
extern uint32_t main_pos;           // the "Pos:" read-out
extern int selected_copy;           // 1 = a marked block is shown as selected

// (floor(seconds * DSP_SPEED / 1024) + 1) * 1024: always one kilobyte more.
uint32_t buffer_length(long seconds);
// Allocates the eight short buffers and the main buffer; false when the main one failed.
bool alociraj_buffere();
// Fills every buffer with silence by kilobyte replication (main buffer first).
void ocisti_buffere();
// Fills the first `length` samples of buffer k with silence (length a multiple of 1024).
void clear_samples(int k, uint32_t length);
// Makes buffer k active, keeping the pick of the buffer that was active.
void set_active_buffer(int k);
// Sets the main buffer's working length for PERIOD (65 or 155 seconds).
void change_mainlenght();
void free_buffere();
// The main buffer shown, no pick, no block, playback at sample 0: the state at start-up.
void buffers_reset();
