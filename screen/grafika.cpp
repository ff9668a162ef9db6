#include "screen/grafika.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/mouse.h"

// Entries 0..12 as red, green, blue in 6-bit DAC units; the rest stay black.
PALETTE paleta = {
    {0, 0, 0, 0},    {63, 63, 63, 0}, {0, 63, 0, 0},   {31, 31, 31, 0}, {48, 48, 48, 0},
    {63, 63, 32, 0}, {15, 15, 15, 0}, {63, 0, 0, 0},   {31, 63, 31, 0}, {0, 47, 0, 0},
    {31, 31, 63, 0}, {0, 0, 0, 0},    {31, 31, 63, 0},
};
PALETTE pal;
DATAFILE* datafile = nullptr;

void box(int x1, int y1, int x2, int y2) {
    rectfill(screen, x1, y1, x2, y2, COL_BG);
    rect(screen, x1, y1, x2, y2, COL_WHITE);
}

// Raised: top and left edges white, then bottom and right dark grey over them.
// Pressed: the same lines in the opposite order and colours. Either way the corners
// (x2, y1) and (x1, y2) end dark grey, because the second set is drawn last.
void button(int color, int x1, int y1, int x2, int y2, int active) {
    int shown = Maktivan;
    mouse_Hide();
    rectfill(screen, x1, y1, x2, y2, color);
    int t = std::abs(active);
    int first = active <= 0 ? COL_WHITE : COL_DARKGREY;
    int second = active <= 0 ? COL_DARKGREY : COL_WHITE;
    if (active <= 0) {
        for (int j = 0; j < t; j++) {
            vline(screen, x1 + j, y1, y2, first);
            hline(screen, x1, y1 + j, x2, first);
        }
        for (int j = 0; j < t; j++) {
            hline(screen, x2, y2 - j, x1, second);
            vline(screen, x2 - j, y2, y1, second);
        }
    } else {
        for (int j = 0; j < t; j++) {
            hline(screen, x2, y2 - j, x1, second);
            vline(screen, x2 - j, y2, y1, second);
        }
        for (int j = 0; j < t; j++) {
            vline(screen, x1 + j, y1, y2, first);
            hline(screen, x1, y1 + j, x2, first);
        }
    }
    if (shown) mouse_Show();
}

// Right-aligned in a field of `znamenki`; a minus sign takes the place of the last
// fill character, so -5 zero-padded in 3 reads "0-5".
void num_ispis(int x, int y, long broj, int znamenki, int nule, int color) {
    int shown = Maktivan;
    mouse_Hide();
    bool negative = broj < 0;
    unsigned long v = negative ? 0UL - (unsigned long)broj : (unsigned long)broj;
    char digits[24];
    int d = std::snprintf(digits, sizeof digits, "%lu", v);
    char text[30];
    if (znamenki > 29) znamenki = 29;
    int fill = znamenki - d;
    if (fill < 0) fill = 0;
    std::memset(text, nule ? '0' : ' ', fill);
    if (negative && fill > 0) text[fill - 1] = '-';
    std::memcpy(text + fill, digits + (d > znamenki ? d - znamenki : 0), d > znamenki ? znamenki : d);
    text[fill + (d > znamenki ? znamenki : d)] = 0;
    textout_ex(screen, font, text, x, y, color, -1);
    if (shown) mouse_Show();
}

// Not built yet: the control groups and the clock characters.
void ispis_rx_table(int, int) {}
void ispis_wave_table(int) {}
void ispis_tools(int) {}
void ispis_ikona(int) {}
void ispis_slova(const char*, int, int) {}
void slovohor(int, int) {}
void slovover(int, int) {}
