// The polling main loop: mouse buttons, the left-, right- and middle-click zones and
// the key table, over work_status (core/status.h) and the input state (core/input.h).
#pragma once
#include "screen/layout.h"

// One pass: end-of-recording steps, clicks, a requested recording, the window's close
// button, one key, the tick.
void loop_pass();
void glavna_petlja();  // runs passes until izlaz
// The window's close button, from the graphics library's thread: the next pass asks the
// QUIT question, as the QUIT button does.
void window_close_pressed();
// The rectangle of click zone i, the left-click zones first and then the right and
// middle ones, in the order they are tested; nullptr past the last.
const region* click_zone(int i);
// Every module's run-time state as start-up sets it before the first screen: the
// loop's, work_status, the clock's, the buffers' selection, playback's settings, the
// waveform's, the help line's, the messages', the keyer's and the recording driver's.
// The tests' fixtures start from it too.
void reset_run_state();
