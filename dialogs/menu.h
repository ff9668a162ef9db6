// The short buffers' pop-up menu (Load, Save, Clear, Volume), driven by pressing,
// dragging and releasing the left button, and the line editor of the call-sign fields
// and message lines. Both are modal loops that keep the tick running.
#pragma once

// The open menu's or dialog's box: top-left corner and size, pixels.
extern int dlg_x1, dlg_y1;
extern int dlg_x1l, dlg_y1l;
extern char unos[80];  // the editor's work text and the dialog's entry, 0-terminated

// Menu choices.
enum { M_NONE = 0, M_LOAD = 1, M_SAVE = 2, M_CLEAR = 3, M_VOLUME = 4 };

// predizbor 0 lets the user choose; M_LOAD or M_SAVE goes straight to that dialog.
// Save, Clear and Volume on an empty buffer come back as M_NONE. Load, Save and Volume
// are carried out here; Clear is the caller's.
int otvori_menu(int buffer_number, int predizbor);
// The menu's four rows with `item` (M_LOAD..M_VOLUME, 0 none) as the one under the pointer.
void ispis_menu(int buffer_number, int item);

// Waits for a key with the tick (kuca(maska)) running and returns its code.
int wait_key(int maska);
// Edits `len` characters of `text` (at most 79) in overwrite mode at (x, y), with the
// large font when font2 is 2, else the 8 x 8 one. Returns unos on Enter, nullptr on
// Escape (text is never changed here).
char* input(const char* text, int len, int font2, int x, int y);
