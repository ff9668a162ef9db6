// The operator's input as the main loop last read it: the key, the pending buffer
// selection and the three mouse buttons. The dialogs and tools that read keys or wait
// for a release of their own leave their last key and the released buttons here.
#pragma once

extern int tipka;        // pending buffer selection: 1..9, 0 none, -1 handled
extern int kkk;          // the last key read: scan code * 256 + character
extern int MSTATE_LEFT, MSTATE_RIGHT, MSTATE_MID;  // 0 up, 1 pressed now, 2 held

void input_reset();  // no key, no pending selection, every button up
