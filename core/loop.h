// The polling main loop: mouse buttons, the left-, right- and middle-click zones and
// the key table, over work_status (core/status.h).
#pragma once

extern int tools_maska;  // edit-tool bits
extern int tipka;        // pending buffer selection: 1..9, 0 none, -1 handled
extern int kkk;          // the last key read: scan code * 256 + character
extern int MSTATE_LEFT, MSTATE_RIGHT, MSTATE_MID;  // 0 up, 1 pressed now, 2 held

void loop_pass();      // one pass: end-of-recording steps, clicks, a requested recording, one key, the tick
void glavna_petlja();  // runs passes until izlaz
void loop_reset();     // tools, pending selection, last key and buttons as at start-up
// Every module's run-time state as start-up sets it before the first screen: the
// loop's, work_status, the clock's, the buffers' selection, playback's settings, the
// waveform's, the help line's, the messages', the keyer's and the recording driver's.
// The tests' fixtures start from it too.
void reset_run_state();
