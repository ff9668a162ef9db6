/*
 * Checks the screen widgets pixel by pixel: a test sets the globals a widget reads, calls it, then
 * probes Allegro's screen bitmap for single colours, for text at a position, or for how many
 * pixels of a colour lie in a rectangle. The tables of buttons, numbers and segment characters
 * clear the screen to COL_BG before a case, so pixels left by the previous one cannot satisfy the
 * next. Other tests redraw over the same screen on purpose, to see a widget change state. The
 * coordinates are absolute, so moving a widget means moving its probes too.
 */
#include <gtest/gtest.h>

#include "audio/buffers.h"
#include "core/loop.h"
#include "core/status.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/transfer.h"
#include "tests/screen_support.h"

namespace {

using Grafika = ScreenTest;

// One value of button's last argument and the colours it must give: negative is raised, positive
// pressed, 0 flat, and -2 doubles the light edge.
struct button_case {
    const char* what;
    int active;
    // The inner probe lies one pixel in from the corner, at (11, 11), and is what tells an edge of
    // one pixel (face colour there) from one of two (still white).
    int top_left, inner_top_left, bottom_right, top_right, bottom_left;
};

// A 21 x 11 button of face colour 4 at (10, 10)-(30, 20).
const button_case BUTTONS[] = {
    {"raised", -1, COL_WHITE, COL_LIGHTGREY, COL_DARKGREY, COL_DARKGREY, COL_DARKGREY},
    {"pressed", 1, COL_DARKGREY, COL_LIGHTGREY, COL_WHITE, COL_DARKGREY, COL_DARKGREY},
    {"flat", 0, COL_LIGHTGREY, COL_LIGHTGREY, COL_LIGHTGREY, COL_LIGHTGREY, COL_LIGHTGREY},
    {"raised twice as thick", -2, COL_WHITE, COL_WHITE, COL_DARKGREY, COL_DARKGREY, COL_DARKGREY},
};

TEST_F(Grafika, ButtonEdgesAndCorners) {
    for (const button_case& c : BUTTONS) {
        SCOPED_TRACE(c.what);
        clear_to_color(screen, COL_BG);
        button(COL_LIGHTGREY, 10, 10, 30, 20, c.active);
        EXPECT_EQ(px(10, 10), c.top_left);
        EXPECT_EQ(px(11, 11), c.inner_top_left);
        EXPECT_EQ(px(30, 20), c.bottom_right);
        EXPECT_EQ(px(30, 10), c.top_right);
        EXPECT_EQ(px(10, 20), c.bottom_left);
        EXPECT_EQ(px(20, 15), COL_LIGHTGREY);
        // The corners passed to button belong to it: (10, 10) and (30, 20) are painted, while the
        // pixels diagonally next to them must keep the background.
        EXPECT_EQ(px(9, 9), COL_BG);
        EXPECT_EQ(px(31, 21), COL_BG);
    }
}

struct number_case {
    long value;
    // The field is width characters wide; zeros picks "0" over a space as its padding.
    int width, zeros;
    const char* text;
};

// The sign stands directly before the digits, after the padding, so -5 in three places is "0-5"
// and not "-05". A number too long for its field loses its leading digits: 42 in one place is "2".
const number_case NUMBERS[] = {
    {0, 7, 1, "0000000"}, {1234567, 7, 1, "1234567"}, {5, 3, 0, "  5"},
    {-5, 3, 1, "0-5"},    {-5, 3, 0, " -5"},        {42, 1, 1, "2"},
};

TEST_F(Grafika, NumbersArePaddedRightAlignedWithTheSignInThePadding) {
    for (const number_case& c : NUMBERS) {
        SCOPED_TRACE(c.text);
        clear_to_color(screen, COL_BG);
        num_ispis(100, 100, c.value, c.width, c.zeros, COL_WHITE);
        EXPECT_TRUE(text_at(100, 100, c.text, COL_WHITE));
        // Characters are 8 pixels wide, so a field of 3 covers x = 100..123 and nothing may be
        // drawn from 124 on.
        EXPECT_EQ(count(100 + 8 * c.width, 100, 200, 107, COL_WHITE), 0);
    }
}

TEST_F(Grafika, PointerFlagNestsAndTheWidgetsRestoreIt) {
    mouse_Show();
    mouse_Show();
    // The flag is no depth count: after two shows it is 1, and a single hide brings it to 0. Code
    // that hides twice therefore needs just one show.
    EXPECT_EQ(Maktivan, 1);
    mouse_Hide();
    EXPECT_EQ(Maktivan, 0);
    mouse_Hide();
    EXPECT_EQ(Maktivan, 0);

    // button and num_ispis leave the pointer as they found it ...
    button(COL_LIGHTGREY, 10, 10, 30, 20, -1);
    num_ispis(10, 30, 7, 3, 0, COL_WHITE);
    EXPECT_EQ(Maktivan, 0);
    mouse_Show();
    button(COL_LIGHTGREY, 10, 10, 30, 20, -1);
    num_ispis(10, 30, 7, 3, 0, COL_WHITE);
    EXPECT_EQ(Maktivan, 1);
    // ... the control groups always show it when done.
    mouse_Hide();
    // Unlike button, ispis_tools does not put back a hidden pointer, so a caller that wants it to
    // stay hidden must hide it again afterwards.
    ispis_tools(tools_maska);
    EXPECT_EQ(Maktivan, 1);
}

TEST_F(Grafika, InBoxIncludesTheEdges) {
    // Three corners and an inner point count as inside; the last four cases lie one pixel beyond
    // the left, right, top and bottom edge in turn.
    struct {
        int x, y, in;
    } cases[] = {{10, 20, 1}, {30, 40, 1}, {10, 40, 1}, {20, 30, 1}, {9, 30, 0}, {31, 30, 0}, {20, 19, 0}, {20, 41, 0}};
    for (auto& c : cases) {
        point(c.x, c.y);
        EXPECT_EQ(mouse_InBox(10, 20, 30, 40), c.in) << c.x << "," << c.y;
    }
}

TEST_F(Grafika, ArrowSpriteFillAndOutline) {
    BITMAP* a = make_arrow();
    // Stops the test here, since getpixel needs a real bitmap; the checks below do not stop it, so
    // the destroy at the end is still reached.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(getpixel(a, 1, 1), COL_WHITE);   // the hot spot's pixel
    EXPECT_EQ(getpixel(a, 0, 0), COL_BLACK);
    EXPECT_EQ(getpixel(a, 0, 14), COL_BLACK);
    EXPECT_EQ(getpixel(a, 5, 9), COL_WHITE);
    EXPECT_EQ(getpixel(a, 8, 17), COL_BLACK);
    EXPECT_EQ(getpixel(a, 20, 20), COL_BG);     // transparent
    destroy_bitmap(a);
}

TEST_F(Grafika, PaletteEntriesAndTheWaveColourFromTheSettings) {
    EXPECT_EQ(paleta[COL_WHITE].r, 63);
    EXPECT_EQ(paleta[COL_YELLOW].b, 32);
    EXPECT_EQ(paleta[COL_DARKGREEN].g, 47);
    // The components are unsigned, so a sum of 0 means that all four are 0.
    EXPECT_EQ(paleta[13].r + paleta[13].g + paleta[13].b + paleta[255].r, 0);
    enter_fresh_dir(ini_with({{"WaveColorRed=", "WaveColorRed=7"}, {"WaveColorGreen=", "WaveColorGreen=8"}}));
    // The new settings have to be in place before this call, and paleta must hold the wave colour
    // as soon as it returns. Only red and green were replaced; blue is expected at 63, the top of
    // Allegro's 0..63 range.
    ucitaj_ini();
    EXPECT_EQ(paleta[COL_WAVE].r, 7);
    EXPECT_EQ(paleta[COL_WAVE].g, 8);
    EXPECT_EQ(paleta[COL_WAVE].b, 63);
}

TEST_F(Grafika, BufferTableSelectsOneAndRaisesTheOld) {
    // The arguments are the buffer selected before and the one selected now. With -1 for the old
    // one the whole row is drawn; otherwise only the two named buttons are.
    ispis_rx_table(-1, MAIN_BUF);
    EXPECT_EQ(px(0, 12), COL_DARKGREY);  // main pressed from x = 0
    EXPECT_EQ(px(5, 18), COL_YELLOW);
    EXPECT_TRUE(text_at(81, 14, "Main buffer", COL_BG));
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(px(240 + 50 * k, 12), COL_WHITE) << k;
        EXPECT_EQ(px(243 + 50 * k, 18), COL_LIGHTGREY) << k;
        EXPECT_TRUE(text_at(246 + 50 * k, 14, std::string("Buf#") + char('1' + k), COL_BG)) << k;
    }

    clear_to_color(screen, COL_BG);
    // Short buffer k has its button at x = 240 + 50 * k and is labelled k + 1, so buffer 3 is
    // "Buf#4" at x = 390.
    ispis_rx_table(MAIN_BUF, 3);
    EXPECT_EQ(px(0, 12), COL_BG);  // raised main starts at x = 1
    EXPECT_EQ(px(1, 12), COL_WHITE);
    EXPECT_EQ(px(5, 18), COL_LIGHTGREY);
    EXPECT_TRUE(text_at(80, 14, "Main buffer", COL_BG));
    EXPECT_EQ(px(390, 12), COL_DARKGREY);
    EXPECT_EQ(px(437, 14), COL_YELLOW);
    EXPECT_TRUE(text_at(396, 15, "Buf#4", COL_BG));
    // The area ends at 388, just short of the newly pressed button at 390, and was cleared before
    // the call, so any face colour in it would mean an unneeded redraw.
    EXPECT_EQ(count(240, 12, 388, 22, COL_LIGHTGREY), 0);  // the other short buffers untouched
}

TEST_F(Grafika, TransportButtonsFollowTheBitsAndTheirGreyRules) {
    ispis_wave_table(WS_NO_FFT | WS_NO_DECODE);
    EXPECT_EQ(px(7, 48), COL_LIGHTGREY);
    EXPECT_TRUE(text_at(16, 42, "REC", COL_WHITE));
    EXPECT_TRUE(text_at(16, 62, "FFT", COL_DARKGREY));
    EXPECT_TRUE(text_at(55, 62, "Dcode", COL_DARKGREY));
    EXPECT_TRUE(text_at(107, 62, "PICK", COL_DARKGREY));  // no pick pointer

    // A block1 that is set is what turns PICK from grey to white in the next drawing.
    buf[MAIN_BUF].block1 = 1000;
    ispis_wave_table(WS_RECORDING | WS_PLAYING);
    EXPECT_EQ(px(7, 48), COL_YELLOW);
    EXPECT_EQ(px(5, 40), COL_DARKGREY);
    // A pressed button moves its label one pixel right and down and draws it in the background
    // colour: REC goes from (16, 42) to (17, 43).
    EXPECT_TRUE(text_at(17, 43, "REC", COL_BG));
    EXPECT_TRUE(text_at(108, 43, "PLAY", COL_BG));
    EXPECT_TRUE(text_at(60, 42, "STOP", COL_WHITE));
    EXPECT_TRUE(text_at(107, 62, "PICK", COL_WHITE));
    ispis_wave_table(WS_ENDED);
    EXPECT_EQ(px(54, 48), COL_WHITE);  // STOP's pressed face
    EXPECT_TRUE(text_at(61, 43, "STOP", COL_BG));
}

TEST_F(Grafika, EditToolLabelsFollowTheBufferKind) {
    ispis_tools(tools_maska);  // main buffer, no block: disabled
    EXPECT_TRUE(text_at(25, 212, "CROP", COL_DARKGREY));
    EXPECT_TRUE(text_at(101, 212, "CUT", COL_DARKGREY));
    block_start = 100;
    block_end = 100 + buf[0].duzina;
    // The added bit presses CROP alone. CUT stays raised, but turns white because the main buffer
    // now has a block.
    ispis_tools(tools_maska | 0x10);
    EXPECT_EQ(px(7, 218), COL_WHITE);
    EXPECT_TRUE(text_at(26, 213, "CROP", COL_BG));
    EXPECT_TRUE(text_at(101, 212, "CUT", COL_WHITE));

    set_active_buffer(2);  // a short buffer: labels change whatever the state
    ispis_tools(tools_maska);
    EXPECT_TRUE(text_at(25, 212, "CUT<", COL_DARKGREY));
    EXPECT_TRUE(text_at(97, 212, "CUT>", COL_DARKGREY));
    // In a short buffer setting block1 is enough to enable both cuts; just before, with the same
    // mask, both were grey.
    buf[2].block1 = 500;
    ispis_tools(tools_maska);
    EXPECT_TRUE(text_at(25, 212, "CUT<", COL_WHITE));
    EXPECT_TRUE(text_at(97, 212, "CUT>", COL_WHITE));
}

TEST_F(Grafika, OccupiedIconShowsNoiseAndAnEmptyOneNone) {
    buf[2].zauzet = 1;
    buf[MAIN_BUF].zauzet = 1;
    ispis_ikona(5);
    // Short buffer 2: one dot of colour 12 per column of its picture, rows 24..31.
    for (int x = 340; x <= 378; x++) EXPECT_EQ(count(x, 24, x, 31, COL_WAVE), 1) << x;
    EXPECT_EQ(count(226, 24, 227, 31, COL_WAVE), 2);  // the main buffer's up to x = 227
    EXPECT_EQ(count(240, 24, 278, 31, COL_WAVE), 0);  // empty Buf#1
    // Columns 340..378 give 39 dots for buffer 2 and the main buffer gives 226; counting the whole
    // screen also catches dots drawn anywhere else.
    EXPECT_EQ(count(0, 0, 639, 479, COL_WAVE), 39 + 226);
    EXPECT_EQ(px(239, 23), COL_WHITE);  // the box frames
    EXPECT_EQ(px(1, 32), COL_WHITE);
    // The button of buffer 5 pressed with its label moved, the others raised.
    EXPECT_EQ(px(529, 23), COL_DARKGREY);
    // Buffer 5 starts at 240 + 50 * 5 = 490 and its small button 39 further on, at 529. The
    // pressed label sits at 532, 24, where a raised one would be at 531, 23.
    EXPECT_TRUE(text_at(532, 24, "v", COL_BG));
    EXPECT_EQ(px(279, 23), COL_WHITE);
    EXPECT_TRUE(text_at(281, 23, "v", COL_BG));
    EXPECT_TRUE(text_at(230, 23, "x", COL_BG));
}

// The middle pixel of each segment of a cell at (100, 100).
struct segment {
    const char* name;
    int x, y;
};
// The order is fixed by the lit strings below, whose character s stands for entry s here:
// "1000011" for 7 lights the top and the two right segments.
const segment SEGMENTS[7] = {
    {"top", 120, 103},        {"middle", 120, 120},     {"bottom", 120, 137},     {"upper left", 105, 112},
    {"lower left", 105, 129}, {"upper right", 135, 112}, {"lower right", 135, 129},
};

TEST_F(Grafika, SevenSegmentCharacters) {
    // top, middle, bottom, upper left, lower left, upper right, lower right
    struct {
        const char* c;
        const char* lit;
    } cases[] = {
        {"0", "1011111"}, {"1", "0000011"}, {"2", "1110110"}, {"3", "1110011"}, {"4", "0101011"},
        {"5", "1111001"}, {"6", "1111101"}, {"7", "1000011"}, {"8", "1111111"}, {"9", "1111011"},
        {"A", "0000000"}, {":", "0000000"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.c);
        clear_to_color(screen, COL_BG);
        ispis_slova(c.c, 100, 100);
        // Compares lit with expected both ways, so a segment that is on but should be off fails as
        // well.
        for (int s = 0; s < 7; s++) EXPECT_EQ(px(SEGMENTS[s].x, SEGMENTS[s].y) == COL_CLOCK, c.lit[s] == '1') << SEGMENTS[s].name;
        if (c.c[0] == 'A') {
            EXPECT_EQ(count(90, 90, 160, 160, COL_CLOCK), 0);
        }
    }
    clear_to_color(screen, COL_BG);
    ispis_slova(":", 100, 100);
    // The colon lights no segment, so its row in the table looks blank; it is two dots of 5 x 5
    // pixels, and the total of 50 rules out anything besides them.
    EXPECT_EQ(count(90, 90, 160, 160, COL_CLOCK), 50);
    EXPECT_EQ(count(118, 110, 122, 114, COL_CLOCK), 25);
    EXPECT_EQ(count(118, 126, 122, 130, COL_CLOCK), 25);
}

TEST_F(Grafika, SegmentsAreBevelledBars) {
    slovohor(100, 100);
    // Five rows, 98 to 102, with the longest in the middle: x = 100..130 is 31 pixels, and the
    // outermost rows start two pixels further in. The point passed is the left end of the middle
    // row.
    EXPECT_EQ(count(90, 90, 140, 110, COL_CLOCK), 27 + 29 + 31 + 29 + 27);
    EXPECT_EQ(px(100, 100), COL_CLOCK);
    EXPECT_EQ(px(130, 100), COL_CLOCK);
    EXPECT_EQ(px(101, 98), COL_BG);
    EXPECT_EQ(px(102, 98), COL_CLOCK);
    clear_to_color(screen, COL_BG);
    slovover(100, 100);
    // The same shape upright, in columns 98 to 102. Here the point passed is not the tip: the
    // middle column starts two pixels below it, at y = 102, and the outermost at 104.
    EXPECT_EQ(count(90, 90, 110, 130, COL_CLOCK), 10 + 12 + 14 + 12 + 10);
    EXPECT_EQ(px(100, 102), COL_CLOCK);
    EXPECT_EQ(px(100, 101), COL_BG);
    EXPECT_EQ(px(98, 104), COL_CLOCK);
    EXPECT_EQ(px(98, 103), COL_BG);
}

}  // namespace
