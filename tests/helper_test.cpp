/*
 * Checks that the help line at the bottom of the screen follows the mouse pointer. Tests place the
 * pointer with point(), then either call helper() directly or run whole passes with loop_pass(),
 * which also take queued keys. Results are read back from the globals level and oldlevel and from
 * the pixels of rows 472 to 479, where light grey marks zone help and white a status message. The
 * active buffer and TxPeriod are shared state that changes what the same spot means or says.
 */
#include <gtest/gtest.h>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "screen/helper.h"
#include "tests/screen_support.h"

namespace {

using Helper = ScreenTest;

// `shown` is made the active buffer before the pointer is placed, because one spot can be a
// different zone in another buffer.
struct zone_case {
    const char* what;
    int x, y;
    int shown;  // active buffer
    int level;
};

// Neighbouring points pin the borders: y = 23 gives 1 and y = 24 gives 50; x = 122 gives 8 and x =
// 123 gives 19. The spot (10, 215) gives 12 with the main buffer but 15 with buffer 3. Level 0
// means that the pointer is in no zone.
const zone_case ZONES[] = {
    {"top band includes y = 23", 230, 23, MAIN_BUF, 1},
    {"main icon button below it", 230, 24, MAIN_BUF, 50},
    {"Buf#8 icon button", 635, 30, MAIN_BUF, 50},
    {"between two icon buttons", 300, 28, MAIN_BUF, 0},
    {"REC edge", 51, 50, MAIN_BUF, 2},
    {"CROP", 10, 215, MAIN_BUF, 12},
    {"CUT< with a short buffer", 10, 215, 3, 15},
    {"CUT", 140, 215, MAIN_BUF, 13},
    {"CUT> with a short buffer", 140, 215, 0, 16},
    {"speed control", 122, 100, MAIN_BUF, 8},
    {"speed switch after it", 123, 100, MAIN_BUF, 19},
    {"tone switch", 145, 150, MAIN_BUF, 20},
    {"waveform", 400, 100, MAIN_BUF, 14},
    {"quit before mixer", 600, 265, MAIN_BUF, 18},
    {"mixer", 600, 230, MAIN_BUF, 17},
    {"message text row 1", 300, 300, MAIN_BUF, 28},
    {"gap between message rows", 300, 315, MAIN_BUF, 0},
    {"message text row 6", 530, 436, MAIN_BUF, 28},
    {"SEND of row 3", 560, 350, MAIN_BUF, 30},
    {"transmit STOP", 600, 300, MAIN_BUF, 31},
    {"TUN", 600, 430, MAIN_BUF, 33},
    {"period switch", 100, 455, MAIN_BUF, 29},
    {"AutoRecord switch", 140, 455, MAIN_BUF, 32},
    {"PTT", 600, 250, MAIN_BUF, 34},
    {"clock", 300, 250, MAIN_BUF, 0},
    {"help line itself", 300, 475, MAIN_BUF, 0},
};

// The cases run one after another without a reset, so each result must replace the one before it.
TEST_F(Helper, ZonesAreTestedInTheirOrder) {
    for (const zone_case& c : ZONES) {
        SCOPED_TRACE(c.what);
        set_active_buffer(c.shown);
        point(c.x, c.y);
        helper();
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(oldlevel, c.level);
    }
}

struct text_case {
    int x, y;
    const char* text;
};

const text_case TEXTS[] = {
    {30, 45, "Start recording to the main buffer if active <R>"},
    {130, 100, "Left click toggle speed <\\>; Right click toggle speed&tone active status <BACK>"},
    {130, 140, "Left click toggle tone <|>; Right click toggle tone&speed active status <BACK>"},
    {10, 5, "Select working buffer <F1-F9> (main=rec/play ; #1-8=play only,short buffers)"},
    {560, 300, "Left click to start TX <1-6>; Right click to set for AutoTX <ALT+1-6>"},
    {233, 27, "Clear/Load/Save/Change_volume"},
};

TEST_F(Helper, WritesTheZoneTextInLightGrey) {
    for (const text_case& c : TEXTS) {
        SCOPED_TRACE(c.text);
        point(c.x, c.y);
        helper();
        EXPECT_TRUE(text_at(4, 472, c.text, COL_LIGHTGREY));
        // Nothing may remain of a longer text. The last case has 29 characters, so from x = 4 + 8
        // * 29 = 236 on the line must hold no light grey, although the text before it ran further.
        EXPECT_EQ(count(4 + 8 * (int)strlen(c.text), 472, 639, 479, COL_LIGHTGREY), 0);
    }
}

// With TxPeriod set, the period switch's text names the station's period.
TEST_F(Helper, PeriodSwitchTextNamesTheTransmitPeriod) {
    const char* const TEXTS_BY_TXPERIOD[] = {
        "Switch period : OFF, 1.0 or 2.5 minute <->",
        "Switch period : OFF, 1.0 or 2.5 minute <->; TX in period 1 of each pair",
        "Switch period : OFF, 1.0 or 2.5 minute <->; TX in period 2 of each pair",
    };
    for (long tx = 0; tx <= 2; tx++) {
        const char* text = TEXTS_BY_TXPERIOD[tx];
        SCOPED_TRACE(text);
        TxPeriod = tx;
        // The detour through a message row is needed because the text is drawn when the zone
        // changes. Without it the pointer would stay on the period switch and the text for the
        // previous TxPeriod would remain.
        point(300, 300);
        helper();
        point(100, 455);
        helper();
        EXPECT_TRUE(text_at(4, 472, text, COL_LIGHTGREY));
        EXPECT_EQ(count(4 + 8 * (int)strlen(text), 472, 639, 479, COL_LIGHTGREY), 0);
    }
    // TxPeriod is a global, so it is put back for the tests that follow.
    TxPeriod = 0;
}

TEST_F(Helper, RedrawsOnlyWhenTheZoneChanges) {
    point(300, 300);
    helper();
    ASSERT_TRUE(text_at(4, 472, "Edit TX text <SHIFT+1-6>", COL_LIGHTGREY));
    // The text has 24 characters and ends before x = 4 + 8 * 24 = 196, so only a redraw of the
    // whole line can remove this pixel.
    putpixel(screen, 600, 475, COL_RED);  // survives moves inside the zone
    point(500, 305);
    helper();
    EXPECT_EQ(px(600, 475), COL_RED);
    point(300, 315);  // the gap: blank
    helper();
    EXPECT_EQ(count(0, 472, 639, 479, COL_LIGHTGREY) + count(0, 472, 639, 479, COL_RED), 0);
    point(300, 322);  // the next row: the text again
    helper();
    EXPECT_TRUE(text_at(4, 472, "Edit TX text <SHIFT+1-6>", COL_LIGHTGREY));
}

TEST_F(Helper, ToolTextFollowsTheActiveBufferWithoutAMove) {
    point(10, 215);
    loop_pass();
    ASSERT_TRUE(text_at(4, 472, "Crop selected block (leave selected, cut out)", COL_LIGHTGREY));
    key_queue(0x3B03);  // F1
    loop_pass();        // the key is read
    loop_pass();        // Buf#1 is shown; this pass handles the selection, not the help
    ASSERT_EQ(rx_active, 0);
    // The pointer has not moved, yet (10, 215) now means zone 15 instead of 12, because a short
    // buffer is active.
    loop_pass();
    EXPECT_EQ(level, 15);
    EXPECT_TRUE(text_at(4, 472, "Clear all left from pick pointer (ALT+<)", COL_LIGHTGREY));
}

TEST_F(Helper, AStatusMessageStaysUntilTheZoneChanges) {
    // The selected block is exactly as long as buf[0], the buffer it is copied to.
    block_start = 1000;
    block_end = 1000 + buf[0].duzina;
    point(300, 250);
    key_queue(0x1C0D);  // Enter: the block copied, a message on the help line
    loop_pass();
    ASSERT_TRUE(text_at(4, 472, "Selection copied to buffer #1", COL_WHITE));
    point(350, 260);  // still no zone
    loop_pass();
    EXPECT_TRUE(text_at(4, 472, "Selection copied to buffer #1", COL_WHITE));
    point(30, 45);
    loop_pass();
    EXPECT_EQ(count(0, 472, 639, 479, COL_WHITE), 0);
    EXPECT_TRUE(text_at(4, 472, "Start recording to the main buffer if active <R>", COL_LIGHTGREY));
}

}  // namespace
