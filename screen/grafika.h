// The palette with its colour meanings, the generic widgets every panel uses, the
// buffer table and icons, the transport buttons, the edit tools and the clock's characters.
#pragma once
#include <allegro.h>

#include "screen/layout.h"

// Palette indices and their meanings.
enum {
    COL_BG = 0,         // background, text on pressed buttons
    COL_WHITE = 1,      // frames, light button edges, titles, centre line
    COL_GREEN = 2,      // the pick line
    COL_MIDGREY = 3,    // disabled menu entries
    COL_LIGHTGREY = 4,  // face of raised buttons, help-line text
    COL_YELLOW = 5,     // pressed REC/PLAY/PICK, selected buffer, guide dots
    COL_DARKGREY = 6,   // dark button edges, disabled text
    COL_RED = 7,        // recording bar, automatic message
    COL_CLOCK = 8,      // seven-segment characters
    COL_DARKGREEN = 9,  // play bar
    COL_BLUE = 10,      // block markers, selection bar
    COL_BLACK = 11,     // pointer outline (opaque black)
    COL_WAVE = 12,      // waveform, from the three colour keys
};

extern PALETTE paleta;     // the program's palette (6-bit DAC values)
extern PALETTE pal;        // read back for the screenshot
extern DATAFILE* datafile; // "font.dat"; its first object is the large font

void box(int x1, int y1, int x2, int y2);
void button(int color, int x1, int y1, int x2, int y2, int active);
// The same over a region of the layout, and its plain fill and frame.
void region_box(const region& r);
void region_button(int color, const region& r, int active);
void region_fill(const region& r, int color);
void region_frame(const region& r, int color);
void num_ispis(int x, int y, long broj, int znamenki, int nule, int color);
void ispis_rx_table(int old_active, int active);
void ispis_wave_table(int what);
void ispis_tools(int maska);
void ispis_ikona(int active);
void ispis_slova(const char* out, int x, int y);
void slovohor(int x, int y);
void slovover(int x, int y);
