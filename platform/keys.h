// Keys: Allegro 4's key numbers turned into the PC keyboard buffer's codes
// (scan code * 256 + character) at the moment of the press, and the text-mode key wait.
#pragma once

// The PC code for an Allegro readkey() value (KEY_* << 8 | character) pressed with
// the modifiers `shifts` (KB_*_FLAG bits); 0 for a key the PC table lacks.
int key_translate(int allegro_key, int shifts);
// Installs the translation as Allegro's keyboard_callback, so that each press is
// translated with the modifiers held at that press.
void keys_install();
// Queues a PC code into the keyboard buffer as if typed, untranslated.
void key_queue(int code);
// Text mode, before or after the window: waits for one key at the terminal
// (one byte when standard input is no terminal; end of input counts as a key).
// Returns early once SIGINT, SIGTERM, SIGHUP or SIGQUIT has been caught (signal_caught()).
void text_key_wait();
