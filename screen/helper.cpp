#include "screen/helper.h"

#include <allegro.h>

#include <cstdio>

#include "audio/buffers.h"
#include "core/config.h"
#include "screen/grafika.h"
#include "screen/mouse.h"

int level = 0;
int oldlevel = 0;

namespace {

// A help zone: its rectangle and its number, with the main buffer active and with a
// short buffer active (the edit tools change their meaning with the buffer).
struct help_zone {
    int x1, y1, x2, y2;
    int main_level, short_level;
};

// In the order they are tested; the first that holds the pointer decides.
const help_zone HELP_ZONES[] = {
    {0, 0, 639, 23, 1, 1},
    {5, 40, 51, 50, 2, 2},
    {52, 40, 98, 50, 3, 3},
    {99, 40, 145, 50, 4, 4},
    {5, 60, 50, 70, 5, 5},
    {52, 60, 98, 70, 6, 6},
    {99, 60, 145, 70, 7, 7},
    {5, 90, 122, 110, 8, 8},
    {5, 130, 122, 150, 9, 9},
    {5, 170, 122, 190, 10, 10},
    {5, 198, 145, 208, 11, 11},
    {5, 210, 74, 220, 12, 15},
    {75, 210, 145, 220, 13, 16},
    {150, 40, 639, 190, 14, 14},
    {587, 261, 636, 271, 18, 18},
    {587, 227, 636, 237, 17, 17},
    {123, 90, 145, 110, 19, 19},
    {123, 130, 145, 150, 20, 20},
    {123, 170, 145, 190, 21, 21},
    {5, 242, 145, 258, 22, 22},
    {5, 282, 145, 298, 23, 23},
    {5, 320, 145, 343, 24, 24},
    {5, 360, 145, 383, 25, 25},
    {5, 400, 145, 423, 26, 26},
    {5, 430, 145, 445, 27, 27},
    {202, 296, 530, 311, 28, 28},
    {202, 321, 530, 336, 28, 28},
    {202, 346, 530, 361, 28, 28},
    {202, 371, 530, 386, 28, 28},
    {202, 396, 530, 411, 28, 28},
    {202, 421, 530, 436, 28, 28},
    {5, 452, 130, 463, 29, 29},
    {540, 296, 580, 311, 30, 30},
    {540, 321, 580, 336, 30, 30},
    {540, 346, 580, 361, 30, 30},
    {540, 371, 580, 386, 30, 30},
    {540, 396, 580, 411, 30, 30},
    {540, 421, 580, 436, 30, 30},
    {590, 296, 620, 411, 31, 31},
    {135, 452, 145, 463, 32, 32},
    {590, 421, 620, 436, 33, 33},
    {587, 244, 636, 254, 34, 34},
    {228, 23, 238, 31, 50, 50},
    {279, 23, 288, 31, 50, 50},
    {329, 23, 338, 31, 50, 50},
    {379, 23, 388, 31, 50, 50},
    {429, 23, 438, 31, 50, 50},
    {479, 23, 488, 31, 50, 50},
    {529, 23, 538, 31, 50, 50},
    {579, 23, 588, 31, 50, 50},
    {629, 23, 638, 31, 50, 50},
};

const int PERIOD_LEVEL = 29;  // the period switch's help zone

// With PingFinder=1 the "Decoded:" line is a zone of its own; it overlaps no other.
const int PING_LEVEL = 35;
const int PING_X1 = 150, PING_Y1 = 210, PING_X2 = 639, PING_Y2 = 220;

struct help_text {
    int level;
    const char* text;
};

const help_text HELP_TEXTS[] = {
    {1, "Select working buffer <F1-F9> (main=rec/play ; #1-8=play only,short buffers)"},
    {2, "Start recording to the main buffer if active <R>"},
    {3, "Stop recording/playing <S>"},
    {4, "Play complete active buffer <P>"},
    {5, "Fast Fouriere analyse (not available yet)"},
    {6, "Analyse active buffer and decode cw if possible (not available yet)"},
    {7, "Play from pointer in active buffer <I>"},
    {8, "Change playing speed <[> & <]>"},
    {9, "Change playing tone <{> & <}>"},
    {10, "Change speed that will use decode option (not available yet)"},
    {11, "Copy selected block from main buffer to the short buffer (#1 - #8)"},
    {12, "Crop selected block (leave selected, cut out)"},
    {13, "Cut selected block (leave out of block)"},
    {14, "Left=select for copy; Right=set pick; Middle=toggle speed & tone"},
    {15, "Clear all left from pick pointer (ALT+<)"},
    {16, "Clear all right from pick pointer (ALT+>)"},
    {17, "Volume control (mixer) <V>"},
    {18, "Exit KESTRA program (ALT+X)"},
    {19, "Left click toggle speed <\\>; Right click toggle speed&tone active status <BACK>"},
    {20, "Left click toggle tone <|>; Right click toggle tone&speed active status <BACK>"},
    {21, "Go decode cw (not available yet)"},
    {22, "Change TX speed <LEFT & RIGHT ARROWS>"},
    {23, "Change TX tone freq <UP & DOWN ARROWS>"},
    {24, "Click to change my call-sign <M>"},
    {25, "Click to change to radio <T>"},
    {26, "Click to change report <E>"},
    {27, "Click to generate TX texts <G>"},
    {28, "Edit TX text <SHIFT+1-6>"},
    {29, "Switch period : OFF, 1.0 or 2.5 minute <->"},
    {30, "Left click to start TX <1-6>; Right click to set for AutoTX <ALT+1-6>"},
    {31, "Stop TX <O>"},
    {32, "Toggle AutoRecord mode on/off"},
    {33, "Generate SINE signal for tuning"},
    {34, "Toggle PTT switching on COM/LPT port"},
    {50, "Clear/Load/Save/Change_volume"},
    {PING_LEVEL, "Pick pointer to just before the next ping <N> or the one before <B>"},
};

const char* text_of(int zone) {
    for (const help_text& t : HELP_TEXTS)
        if (t.level == zone) return t.text;
    return "";
}

}  // namespace

void helper() {
    level = 0;
    for (const help_zone& z : HELP_ZONES) {
        if (mouse_InBox(z.x1, z.y1, z.x2, z.y2)) {
            level = rx_active == MAIN_BUF ? z.main_level : z.short_level;
            break;
        }
    }
    if (level == 0 && PINGFINDER && mouse_InBox(PING_X1, PING_Y1, PING_X2, PING_Y2)) level = PING_LEVEL;
    if (level != oldlevel) {
        saraj();
        oldlevel = level;
    }
}

void helper_reset() { level = oldlevel = 0; }

void saraj() {
    char work[80];
    // With TxPeriod set, the period switch's text says which period is the station's.
    if (level == PERIOD_LEVEL && TxPeriod)
        std::snprintf(work, sizeof work, "%s; TX in period %ld of each pair", text_of(level), TxPeriod);
    else
        std::snprintf(work, sizeof work, "%s", text_of(level));
    mouse_Hide();
    rectfill(screen, 0, 472, 639, 479, COL_BG);
    textout_ex(screen, font, work, 4, 472, COL_LIGHTGREY, -1);
    mouse_Show();
}
