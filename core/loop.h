// The polling main loop: mouse buttons, the left-, right- and middle-click zones,
// the key table, and work_status, the bit set of what is running.
#pragma once
#include <atomic>

// work_status bits
enum {
    WS_RECORDING = 0x001,
    WS_ENDED = 0x002,
    WS_PLAYING = 0x004,
    WS_FFT = 0x008,
    WS_DECODING = 0x010,
    WS_PICKPLAY = 0x020,
    WS_NO_FFT = 0x040,
    WS_NO_DECODE = 0x080,
    WS_TRANSMITTING = 0x100,
};

extern int work_status;  // what is running
extern int tools_maska;  // edit-tool bits
extern int tipka;        // pending buffer selection: 1..9, 0 none, -1 handled
extern int kkk;          // the last key read: scan code * 256 + character
extern int MSTATE_LEFT, MSTATE_RIGHT, MSTATE_MID;  // 0 up, 1 pressed now, 2 held

// From the interrupt handler: bits to set and to clear in work_status. The program
// thread applies them after its own read-modify-write, so neither change is lost.
// Posts compose in order: a later post's bits win over an earlier one's.
void ws_post(int set, int clear);
int ws_apply(int status);  // status with the posted changes applied; clears the posts

void loop_pass();      // one pass: end-of-recording steps, clicks, one key, the tick
void glavna_petlja();  // runs passes until izlaz
