/*
 * Keeps the help line in step with the pointer. helper turns the pointer's position into a zone
 * number in level by walking a table of rectangles, and when that differs from oldlevel it calls
 * saraj, which looks the text up and repaints the line. Because nothing is painted while the
 * number stays the same, a status message written on the same line survives until the pointer
 * reaches a zone with another number. Zone numbers are the only link between the rectangles and
 * the texts, so a new control needs an entry in both tables.
 */
#include "screen/helper.h"

#include <allegro.h>

#include <cstdio>

#include "audio/buffers.h"
#include "core/config.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/pings.h"

int level = 0;
int oldlevel = 0;

namespace {

// A help zone: its rectangle and its number, with the main buffer active and with a
// short buffer active (the edit tools change their meaning with the buffer).
struct help_entry {
    region r;
    int main_level, short_level;
};

// In the order they are tested; the first that holds the pointer decides.
const help_entry HELP_ZONES[] = {
    {BUFFER_ZONE, 1, 1},
    {REC_ZONE, 2, 2},
    {STOP_ZONE, 3, 3},
    {PLAY_BUTTON, 4, 4},
    {FFT_BUTTON, 5, 5},
    {DCODE_ZONE, 6, 6},
    {PICK_BUTTON, 7, 7},
    {SPEED_ARROWS, 8, 8},
    {TONE_ARROWS, 9, 9},
    {CWSPEED_ARROWS, 10, 10},
    {COPY_HELP, 11, 11},
    {TOOL1_BUTTON, 12, 15},
    {TOOL2_ZONE, 13, 16},
    {WAVE_HELP, 14, 14},
    {QUIT_BUTTON, 18, 18},
    {MIXER_BUTTON, 17, 17},
    {SPEED_SWITCH_FRAME, 19, 19},
    {TONE_SWITCH_FRAME, 20, 20},
    {CWSPEED_SWITCH_FRAME, 21, 21},
    {TXSPEED_ROW, 22, 22},
    {TXTONE_ROW, 23, 23},
    {MYCALL_HELP, 24, 24},
    {TORADIO_HELP, 25, 25},
    {REPORT_HELP, 26, 26},
    {GENERATE_BUTTON, 27, 27},
    {message_row(MESSAGE_TEXT, 0), 28, 28},
    {message_row(MESSAGE_TEXT, 1), 28, 28},
    {message_row(MESSAGE_TEXT, 2), 28, 28},
    {message_row(MESSAGE_TEXT, 3), 28, 28},
    {message_row(MESSAGE_TEXT, 4), 28, 28},
    {message_row(MESSAGE_TEXT, 5), 28, 28},
    {PERIOD_SWITCH, 29, 29},
    {message_row(SEND_BUTTON, 0), 30, 30},
    {message_row(SEND_BUTTON, 1), 30, 30},
    {message_row(SEND_BUTTON, 2), 30, 30},
    {message_row(SEND_BUTTON, 3), 30, 30},
    {message_row(SEND_BUTTON, 4), 30, 30},
    {message_row(SEND_BUTTON, 5), 30, 30},
    {TX_STOP_BUTTON, 31, 31},
    {AUTORECORD_SWITCH, 32, 32},
    {TUN_BUTTON, 33, 33},
    {PTT_BUTTON, 34, 34},
    {MAIN_ICON_BUTTON, 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 0), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 1), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 2), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 3), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 4), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 5), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 6), 50, 50},
    {short_buffer(SHORT_ICON_BUTTON, 7), 50, 50},
};

// Must equal the number given to PERIOD_SWITCH in HELP_ZONES, because saraj recognises the zone by
// it to add the station's period.
const int PERIOD_LEVEL = 29;  // the period switch's help zone

// With PingFinder=1 the "Decoded:" line is a zone of its own; it overlaps no other.
const int PING_LEVEL = 35;

// Joined to the zones by number, not by position, so several rectangles can share one text, as the
// six message rows do with 28.
struct help_text {
    int level;
    const char* text;
};

// A text can show at most 79 characters: saraj's buffer cuts it there, and 79 characters of 8
// pixels from column 4 just fit the 640-pixel line.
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

// What the four decoder controls say when Decoder=1 has switched them on.
const help_text DECODER_TEXTS[] = {
    {5, "Spectrum from the pick or of the marked block <F>; again, STOP or Esc: back"},
    {6, "Decode the ping at the pick, or every ping of the buffer <D>; then <N> & <B>"},
    {10, "Speed the decoder starts from; it measures the ping's own, up to +-50 %"},
    {21, "Go decode cw at the pick pointer, or every ping of the buffer <D>"},
};

// With DECODER set, the decoder's texts are searched first and replace the general ones for their
// zones; other zones fall through to the general table. Zone 0, or a number without a text, gives
// an empty string, which makes saraj blank the line.
const char* text_of(int zone) {
    if (DECODER)
        for (const help_text& t : DECODER_TEXTS)
            if (t.level == zone) return t.text;
    for (const help_text& t : HELP_TEXTS)
        if (t.level == zone) return t.text;
    return "";
}

}  // namespace

// Meant to be called again and again: each call works the zone out afresh, and costs no drawing
// while the result is unchanged.
void helper() {
    level = 0;
    for (const help_entry& z : HELP_ZONES) {
        if (mouse_InRegion(z.r)) {
            // The number can change under a resting pointer. Over TOOL1_BUTTON, switching from the
            // main to a short buffer turns 12 into 15, and the new text is written without any
            // movement.
            level = rx_active == MAIN_BUF ? z.main_level : z.short_level;
            break;
        }
    }
    const region& d = DECODED_LINE;
    // Tried only when no table zone matched, and only while the ping finder is on; otherwise the
    // line counts as no zone.
    if (level == 0 && pings_on() && mouse_InBox(d.x1, d.y1, d.x2, d.y2)) level = PING_LEVEL;
    // Leaving every zone is a change as well: level becomes 0 and its empty text wipes the line.
    if (level != oldlevel) {
        saraj();
        oldlevel = level;
    }
}

// Draws nothing itself. Afterwards the next helper call writes the text if the pointer is in a
// zone, even the same one as before, but leaves the line alone if it is in none.
void helper_reset() { level = oldlevel = 0; }

// Lets a caller walk the table from 0 until nullptr without knowing its size. The "Decoded:" line
// is not in the table, so such a walk does not meet it.
const region* help_zone(int i) {
    const int n = (int)(sizeof HELP_ZONES / sizeof HELP_ZONES[0]);
    return i >= 0 && i < n ? &HELP_ZONES[i].r : nullptr;
}

// Paints for the current level whether or not it changed, and leaves oldlevel for helper to
// update.
void saraj() {
    // snprintf cuts longer text to fit. The period text with its addition comes to 71 characters
    // for a one-digit period.
    char work[80];
    // With TxPeriod set, the period switch's text says which period is the station's.
    if (level == PERIOD_LEVEL && TxPeriod)
        std::snprintf(work, sizeof work, "%s; TX in period %ld of each pair", text_of(level), TxPeriod);
    else
        std::snprintf(work, sizeof work, "%s", text_of(level));
    mouse_Hide();
    // The text is drawn with a transparent background, so the previous text or status message must
    // be cleared first.
    region_fill(HELP_LINE, COL_BG);
    textout_ex(screen, font, work, HELP_TEXT_X, HELP_LINE.y1, COL_LIGHTGREY, -1);
    mouse_Show();
}
