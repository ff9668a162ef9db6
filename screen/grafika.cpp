/*
 * Draws the panels' controls straight onto the Allegro screen: bevelled buttons, the buffer table
 * and icons, the transport and edit buttons, and the clock's characters. The panel functions read
 * state kept elsewhere, such as rx_active, buf and the block bounds, and turn it into faces and
 * label colours without changing it. Each of them hides the mouse pointer, paints through the
 * region and button helpers, adds its labels on top and shows the pointer again. Labels have a
 * transparent background, so a face or cleared field must be painted before its text.
 */
#include "screen/grafika.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/buffers.h"
#include "core/status.h"
#include "screen/mouse.h"

// Entries 0..12 as red, green, blue in 6-bit DAC units; the rest stay black.
PALETTE paleta = {
    {0, 0, 0, 0},    {63, 63, 63, 0}, {0, 63, 0, 0},   {31, 31, 31, 0}, {48, 48, 48, 0},
    {63, 63, 32, 0}, {15, 15, 15, 0}, {63, 0, 0, 0},   {31, 63, 31, 0}, {0, 47, 0, 0},
    {31, 31, 63, 0}, {0, 0, 0, 0},    {31, 31, 63, 0},
};
PALETTE pal;
DATAFILE* datafile = nullptr;

// The fill covers the border pixels as well, so the frame has to come second. Hiding the pointer
// is left to the caller, unlike in button.
void box(int x1, int y1, int x2, int y2) {
    rectfill(screen, x1, y1, x2, y2, COL_BG);
    rect(screen, x1, y1, x2, y2, COL_WHITE);
}

namespace {

// Draws t nested lines from the corner inwards: with x1 = 5 and t = 2 the columns are 5 and 6.
// Every line runs the full side, so it also crosses the far corners, and a width of 0 draws
// nothing.
void top_left_edges(int x1, int y1, int x2, int y2, int t, int colour) {
    for (int j = 0; j < t; j++) {
        vline(screen, x1 + j, y1, y2, colour);
        hline(screen, x1, y1 + j, x2, colour);
    }
}

// The mirror image, working inwards from (x2, y2). These lines overlap the other pair at two
// corners, so the order of the two calls decides the colour there.
void bottom_right_edges(int x1, int y1, int x2, int y2, int t, int colour) {
    for (int j = 0; j < t; j++) {
        hline(screen, x2, y2 - j, x1, colour);
        vline(screen, x2 - j, y2, y1, colour);
    }
}

}  // namespace

void region_box(const region& r) { box(r.x1, r.y1, r.x2, r.y2); }
void region_button(int color, const region& r, int active) { button(color, r.x1, r.y1, r.x2, r.y2, active); }
void region_fill(const region& r, int color) { rectfill(screen, r.x1, r.y1, r.x2, r.y2, color); }
void region_frame(const region& r, int color) { rect(screen, r.x1, r.y1, r.x2, r.y2, color); }

// Raised: top and left edges white, then bottom and right dark grey over them.
// Pressed: the same lines in the opposite order and colours. Either way the corners
// (x2, y1) and (x1, y2) end dark grey, because the second set is drawn last.
void button(int color, int x1, int y1, int x2, int y2, int active) {
    // Taken before the hide, so that the pointer returns only if it was showing on entry. The
    // panel functions call this with the pointer already hidden, and it must not reappear halfway
    // through their drawing.
    int shown = Maktivan;
    mouse_Hide();
    rectfill(screen, x1, y1, x2, y2, color);
    // The sign of active chooses the look and its size the edge width: -1 is raised and 1 pressed,
    // each with one-pixel edges. A 0 takes the raised branch but draws no edges, leaving a flat
    // face.
    int t = std::abs(active);
    if (active <= 0) {
        top_left_edges(x1, y1, x2, y2, t, COL_WHITE);
        bottom_right_edges(x1, y1, x2, y2, t, COL_DARKGREY);
    } else {
        bottom_right_edges(x1, y1, x2, y2, t, COL_WHITE);
        top_left_edges(x1, y1, x2, y2, t, COL_DARKGREY);
    }
    if (shown) mouse_Show();
}

// Right-aligned in a field of `znamenki`; a minus sign takes the place of the last
// fill character, so -5 zero-padded in 3 reads "0-5".
void num_ispis(int x, int y, long broj, int znamenki, int nule, int color) {
    int shown = Maktivan;
    mouse_Hide();
    bool negative = broj < 0;
    // Negating as unsigned gives the right magnitude even for the lowest long, whose positive
    // counterpart does not fit in a long.
    unsigned long v = negative ? 0UL - (unsigned long)broj : (unsigned long)broj;
    char digits[24];
    int d = std::snprintf(digits, sizeof digits, "%lu", v);
    char text[30];
    // text holds 29 characters and the terminator. The lower limit matters too, since a negative
    // width would become a huge count in memset and memcpy.
    if (znamenki > 29) znamenki = 29;
    if (znamenki < 0) znamenki = 0;
    int kept = d < znamenki ? d : znamenki;  // a field too narrow keeps the lowest digits
    int fill = znamenki - kept;
    std::memset(text, nule ? '0' : ' ', fill);
    // The sign needs a spare column: -5 in a field of 3 has two fill characters and shows its
    // minus, but -123 fills the field and reads "123".
    if (negative && fill > 0) text[fill - 1] = '-';
    // The offset skips the highest digits that do not fit: 1234 in a field of 3 has d = 4 and kept
    // = 3, so copying starts at digits + 1 and gives "234".
    std::memcpy(text + fill, digits + d - kept, kept);
    text[znamenki] = 0;
    // A background of -1 is transparent in Allegro, so the old number stays visible unless the
    // caller clears the field first.
    textout_ex(screen, font, text, x, y, color, -1);
    if (shown) mouse_Show();
}

namespace {

// The label of short buffer k, "Buf#1".."Buf#8".
void buffer_label(int k, int x, int y) {
    // An array, not a pointer to the literal, because the question mark is overwritten. There is
    // room for one digit, so k must stay within 0..7.
    char label[] = "Buf#?";
    label[4] = (char)('1' + k);
    textout_ex(screen, font, label, x, y, COL_BG, -1);
}

// One row of the table that ispis_wave_table walks; a button's face, label position and greying
// all come from here, so the drawing loop has no special case per button.
struct transport_button {
    const char* label;
    region r;
    int bit;          // its work_status bit
    int face;         // face colour when pressed
    int lx, ly;       // label position when raised
    int grey_when;    // work_status bits any of which greys the label
    bool grey_no_pick;  // the label is grey while the active buffer has no pick pointer
};

const transport_button TRANSPORT[] = {
    {"REC", REC_BUTTON, WS_RECORDING, COL_YELLOW, 16, 42, 0, false},
    {"STOP", STOP_BUTTON, WS_ENDED, COL_WHITE, 60, 42, 0, false},
    {"PLAY", PLAY_BUTTON, WS_PLAYING, COL_YELLOW, 107, 42, 0, false},
    {"FFT", FFT_BUTTON, WS_FFT, COL_WHITE, 16, 62, WS_FFT_BUSY, false},
    {"Dcode", DCODE_BUTTON, WS_DECODING, COL_WHITE, 55, 62, WS_DECODE_BUSY, false},
    {"PICK", PICK_BUTTON, WS_PICKPLAY, COL_YELLOW, 107, 62, 0, true},
};

// Segments of the seven-segment characters, one bit each.
enum {
    SEG_TOP = 1,
    SEG_MIDDLE = 2,
    SEG_BOTTOM = 4,
    SEG_UPPER_LEFT = 8,
    SEG_LOWER_LEFT = 16,
    SEG_UPPER_RIGHT = 32,
    SEG_LOWER_RIGHT = 64,
};

// Indexed by the digit's value. A 1, for example, is 32 + 64 = 96, which lights just the two
// right-hand uprights.
const int DIGIT_SEGMENTS[10] = {
    SEG_TOP | SEG_BOTTOM | SEG_UPPER_LEFT | SEG_LOWER_LEFT | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_LOWER_LEFT | SEG_UPPER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_MIDDLE | SEG_UPPER_LEFT | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_UPPER_LEFT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_UPPER_LEFT | SEG_LOWER_LEFT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_UPPER_LEFT | SEG_LOWER_LEFT | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_MIDDLE | SEG_BOTTOM | SEG_UPPER_LEFT | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
};

}  // namespace

// Repaints only the buttons that change: old_active is raised, then active is pressed. A negative
// old_active raises all the short buffers' buttons instead, but not the main one.
void ispis_rx_table(int old_active, int active) {
    mouse_Hide();
    if (old_active == MAIN_BUF) {
        region raised = MAIN_BUFFER_BUTTON;
        raised.x1++;
        region_button(COL_LIGHTGREY, raised, -1);
        textout_ex(screen, font, MAIN_BUFFER_LABEL, 80, 14, COL_BG, -1);
    } else {
        int first = old_active < 0 ? 0 : old_active;
        int last = old_active < 0 ? MAIN_BUF - 1 : old_active;
        for (int k = first; k <= last; k++) {
            region_button(COL_LIGHTGREY, short_buffer(SHORT_BUFFER_BUTTON, k), -1);
            buffer_label(k, 246 + SHORT_STEP * k, 14);
        }
    }
    // Pressing comes after raising, so a call with the same buffer in both arguments leaves it
    // pressed.
    if (active == MAIN_BUF) {
        region_button(COL_YELLOW, MAIN_BUFFER_BUTTON, 1);
        textout_ex(screen, font, MAIN_BUFFER_LABEL, 81, 14, COL_BG, -1);
    } else {
        region_button(COL_YELLOW, short_buffer(SHORT_BUFFER_BUTTON, active), 1);
        buffer_label(active, 246 + SHORT_STEP * active, 15);
    }
    mouse_Show();
}

void ispis_wave_table(int what) {
    mouse_Hide();
    for (const transport_button& b : TRANSPORT) {
        bool pressed = (what & b.bit) != 0;
        // Two separate causes grey a label: a busy bit in the status, or, for PICK, an active
        // buffer whose block1 is 0. So this must be redrawn when the pick pointer or the active
        // buffer changes, not just when the status does.
        bool grey = (what & b.grey_when) != 0 || (b.grey_no_pick && buf[rx_active].block1 == 0);
        region_button(pressed ? b.face : COL_LIGHTGREY, b.r, pressed ? 1 : -1);
        // Grey is tested first and wins over pressed, while the face still follows the pressed
        // bit.
        int colour = grey ? COL_DARKGREY : pressed ? COL_BG : COL_WHITE;
        textout_ex(screen, font, b.label, b.lx + pressed, b.ly + pressed, colour, -1);
    }
    mouse_Show();
}

void ispis_tools(int maska) {
    mouse_Hide();
    bool main_active = rx_active == MAIN_BUF;
    // The main buffer's tools need a marked block, a short buffer's need a pick pointer to cut at.
    // The block test is != and not > because a block may wrap round the buffer's end, with
    // block_end below block_start.
    bool enabled = main_active ? block_end != block_start : buf[rx_active].block1 != 0;
    const char* label1 = main_active ? "CROP" : "CUT<";
    const char* label2 = main_active ? "CUT" : "CUT>";
    // "CUT" is one 8-pixel character shorter than "CUT>", so it starts 4 pixels further right to
    // stay centred.
    int x2 = main_active ? 101 : 97;
    // Bit 0x10 presses the first tool and 0x20 the second, independently; 0 draws both raised.
    bool pressed1 = (maska & 0x10) != 0, pressed2 = (maska & 0x20) != 0;
    region_button(pressed1 ? COL_WHITE : COL_LIGHTGREY, TOOL1_BUTTON, pressed1 ? 1 : -1);
    textout_ex(screen, font, label1, 25 + pressed1, 212 + pressed1,
               !enabled ? COL_DARKGREY : pressed1 ? COL_BG : COL_WHITE, -1);
    region_button(pressed2 ? COL_WHITE : COL_LIGHTGREY, TOOL2_BUTTON, pressed2 ? 1 : -1);
    textout_ex(screen, font, label2, x2 + pressed2, 212 + pressed2,
               !enabled ? COL_DARKGREY : pressed2 ? COL_BG : COL_WHITE, -1);
    mouse_Show();
}

// The occupancy picture is noise: one dot of the waveform colour per column at a
// random row, different on every redraw.
void ispis_ikona(int active) {
    mouse_Hide();
    for (int k = 0; k <= MAIN_BUF; k++) {
        bool main = k == MAIN_BUF;
        region_box(main ? MAIN_ICON : short_buffer(SHORT_ICON, k));
        region b = main ? MAIN_ICON_BUTTON : short_buffer(SHORT_ICON_BUTTON, k);
        // An active that matches no buffer leaves all the small buttons raised.
        int pressed = k == active;
        region_button(pressed ? COL_WHITE : COL_LIGHTGREY, b, pressed ? 1 : -1);
        textout_ex(screen, font, main ? "x" : "v", b.x1 + 2 + pressed, b.y1 + pressed, COL_BG, -1);
        // region_box has already blanked the picture, so a buffer with any other zauzet value
        // shows empty.
        if (buf[k].zauzet == 1) {
            region p = main ? MAIN_ICON_PICTURE : short_buffer(SHORT_ICON_PICTURE, k);
            int rows = p.y2 - p.y1 + 1;
            // The remainder keeps the dot inside the picture: rows 24 to 31 give rows = 8 and
            // offsets 0 to 7.
            for (int x = p.x1; x <= p.x2; x++) putpixel(screen, x, p.y1 + std::rand() % rows, COL_WAVE);
        }
    }
    mouse_Show();
}

// A 31-pixel bar, bevelled at both ends.
void slovohor(int x, int y) {
    hline(screen, x + 2, y - 2, x + 28, COL_CLOCK);
    hline(screen, x + 1, y - 1, x + 29, COL_CLOCK);
    hline(screen, x, y, x + 30, COL_CLOCK);
    hline(screen, x + 1, y + 1, x + 29, COL_CLOCK);
    hline(screen, x + 2, y + 2, x + 28, COL_CLOCK);
}

// The upright partner of slovohor, 14 pixels long in its middle column. It starts two rows below
// y, so the tapered ends of both bars meet at a joint without overlapping.
void slovover(int x, int y) {
    vline(screen, x - 2, y + 4, y + 13, COL_CLOCK);
    vline(screen, x - 1, y + 3, y + 14, COL_CLOCK);
    vline(screen, x, y + 2, y + 15, COL_CLOCK);
    vline(screen, x + 1, y + 3, y + 14, COL_CLOCK);
    vline(screen, x + 2, y + 4, y + 13, COL_CLOCK);
}

// Draws only the first character of out, and nothing for one that is neither a digit nor a colon.
// It does not clear the cell: without clearing first, a 1 drawn over an 8 would still read 8.
void ispis_slova(const char* out, int x, int y) {
    mouse_Hide();
    char c = out[0];
    if (c == ':') {
        rectfill(screen, x + 18, y + 10, x + 22, y + 14, COL_CLOCK);
        rectfill(screen, x + 18, y + 26, x + 22, y + 30, COL_CLOCK);
    } else if (c >= '0' && c <= '9') {
        int s = DIGIT_SEGMENTS[c - '0'];
        // The horizontal bars lie 17 rows apart, at y + 3, y + 20 and y + 37, and the uprights
        // hang from the upper two. The uprights stand 30 columns apart, the span of a bar's middle
        // row, so the corners join.
        if (s & SEG_TOP) slovohor(x + 5, y + 3);
        if (s & SEG_MIDDLE) slovohor(x + 5, y + 20);
        if (s & SEG_BOTTOM) slovohor(x + 5, y + 37);
        if (s & SEG_UPPER_LEFT) slovover(x + 5, y + 3);
        if (s & SEG_LOWER_LEFT) slovover(x + 5, y + 20);
        if (s & SEG_UPPER_RIGHT) slovover(x + 35, y + 3);
        if (s & SEG_LOWER_RIGHT) slovover(x + 35, y + 20);
    }
    mouse_Show();
}
