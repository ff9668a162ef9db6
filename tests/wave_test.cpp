#include <gtest/gtest.h>

#include <cstring>

#include "audio/buffers.h"
#include "core/config.h"
#include "screen/grafika.h"
#include "screen/wave.h"
#include "tests/screen_support.h"

// Ticks run, counted on their way to the tick: the test binary is linked with
// --wrap for kuca, so every call from another object file comes through here.
long wave_ticks = 0;
extern "C" void __real__Z4kucai(int maska);
extern "C" void __wrap__Z4kucai(int maska) {
    wave_ticks++;
    __real__Z4kucai(maska);
}

namespace {

using Wave = ScreenTest;

// The three number fields of the "Marked" read-out: start, end and length.
void expect_marked(const char* start, const char* end, const char* length) {
    EXPECT_TRUE(ScreenTest::text_at(392, 202, "Marked", COL_WHITE));
    EXPECT_TRUE(ScreenTest::text_at(446, 202, start, COL_WHITE));
    EXPECT_TRUE(ScreenTest::text_at(510, 202, end, COL_WHITE));
    EXPECT_TRUE(ScreenTest::text_at(574, 202, length, COL_WHITE));
}

bool guide_dot(int x, int y) { return (y == 75 || y == 155) && x >= 151 && x <= 637 && (x - 151) % 4 == 0; }

TEST_F(Wave, SilenceShowsOnlyTheCentreLineAndGuideDots) {
    ispis_wavea();
    for (int y = 41; y <= 189; y++)
        for (int x = 151; x <= 638; x++) {
            int want = y == 115 ? COL_WHITE : guide_dot(x, y) ? COL_YELLOW : COL_BG;
            ASSERT_EQ(px(x, y), want) << x << "," << y;
        }
    // The frame and read-outs of a full redraw.
    EXPECT_EQ(px(150, 40), COL_WHITE);
    EXPECT_EQ(px(639, 220), COL_WHITE);
    EXPECT_TRUE(text_at(154, 202, "Pos:0000000/1709056", COL_WHITE));
    EXPECT_TRUE(text_at(312, 202, ">:-------", COL_WHITE));
    expect_marked("-------", "-------", "-------");
    EXPECT_TRUE(text_at(154, 212, "Decoded:", COL_WHITE));
}

TEST_F(Wave, FullScaleSquareWaveLandsOnTheTopAndBottomRowsOnly) {
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = (i / 300) % 2 ? 255 : 0;
    ispis_wavea();
    EXPECT_GT(count(151, 41, 638, 41, COL_WAVE), 400);
    EXPECT_GT(count(151, 188, 638, 188, COL_WAVE), 400);
    EXPECT_EQ(count(151, 41, 638, 189, COL_WAVE),
              count(151, 41, 638, 41, COL_WAVE) + count(151, 188, 638, 188, COL_WAVE));
}

TEST_F(Wave, FullRedrawStepsThroughTheBufferAndRunsTheTickEvery1000Samples) {
    // 155 s at 11025 Hz and 30000 dots: the step is 56, the samples 1, 57, ... 1709009.
    ASSERT_EQ(main_lenght, 1709056u);
    ASSERT_EQ(GUSTOCA, 30000);
    main_buffer[1] = 255;         // the first plotted sample
    main_buffer[2] = 0;           // never plotted
    main_buffer[1 + 56 * 4000] = 255;
    main_buffer[1 + 56 * 4000 + 28] = 0;
    main_buffer[1709009] = 255;   // the last one (30519 in all)
    long ticks = wave_ticks;
    ispis_wavea();
    EXPECT_EQ(wave_ticks - ticks, 30);
    EXPECT_EQ(px(151, 188), COL_WAVE);
    EXPECT_EQ(px(sample_column(1 + 56 * 4000), 188), COL_WAVE);
    EXPECT_EQ(px(637, 188), COL_WAVE);
    EXPECT_EQ(count(151, 41, 638, 189, COL_WAVE), 3);
    // Incremental stretches never run the tick.
    ispis_wavea2(1000, 200000);
    EXPECT_EQ(wave_ticks - ticks, 30);
}

TEST_F(Wave, PositionMappings) {
    EXPECT_EQ(sample_row(0), 41);
    EXPECT_EQ(sample_row(128), 115);
    EXPECT_EQ(sample_row(255), 188);
    EXPECT_EQ(sample_column(0), 151);
    EXPECT_EQ(sample_column(main_lenght - 1), 637);
    EXPECT_EQ(marker_column(0), 151);
    EXPECT_EQ(marker_column(main_lenght - 1), 639);  // two columns right of the last dots
    EXPECT_EQ(marker_column(main_lenght / 2), 395);
}

TEST_F(Wave, WrappingBlockShowsTwoBarPiecesAndItsLength) {
    uint32_t S = buf[0].duzina;
    block_start = main_lenght - 100;
    block_end = S - 100;
    ispis_wavea();
    int xs = marker_column(block_start), xe = marker_column(block_end);
    for (int y = 38; y <= 39; y++) {
        EXPECT_EQ(count(xs, y, 639, y, COL_BLUE), 640 - xs);
        EXPECT_EQ(count(151, y, xe, y, COL_BLUE), xe - 150);
        EXPECT_EQ(count(xe + 1, y, xs - 1, y, COL_BLUE), 0);
        EXPECT_EQ(px(150, y), COL_BG);
    }
    EXPECT_EQ(count(xs, 41, xs, 114, COL_BLUE), 74);
    EXPECT_EQ(count(xe, 41, xe, 114, COL_BLUE), 74);
    EXPECT_EQ(px(xe, 115), COL_WHITE);  // markers stop above the centre line
    expect_marked("1708956", "0165788", "0165888");
    EXPECT_EQ(selected_copy, 1);
}

TEST_F(Wave, MovingTheBlockPutsBackTheColumnsUnderTheOldMarkers) {
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = (i / 100) % 2 ? 250 : 10;
    uint32_t S = buf[0].duzina;
    ispis_wavea();
    int old_start = marker_column(200000), old_end = marker_column(200000 + S);
    std::string before_start(74, 0), before_end(74, 0);
    for (int y = 0; y < 74; y++) {
        before_start[y] = (char)px(old_start, 41 + y);
        before_end[y] = (char)px(old_end, 41 + y);
    }
    block_start = 200000;
    block_end = 200000 + S;
    ispis_bloka();
    EXPECT_EQ(count(old_start, 41, old_start, 114, COL_BLUE), 74);
    block_start = 900000;
    block_end = 900000 + S;
    ispis_bloka();
    for (int y = 0; y < 74; y++) {
        EXPECT_EQ(px(old_start, 41 + y), before_start[y]) << y;
        EXPECT_EQ(px(old_end, 41 + y), before_end[y]) << y;
    }
    EXPECT_EQ(count(marker_column(900000), 41, marker_column(900000), 114, COL_BLUE), 74);
    EXPECT_TRUE(text_at(446, 202, "0900000", COL_WHITE));
}

TEST_F(Wave, ShortBufferShowsNoBlockWhateverIsMarked) {
    block_start = 1000;
    block_end = 1000 + buf[0].duzina;
    set_active_buffer(3);
    ispis_wavea();
    expect_marked("-------", "-------", "-------");
    EXPECT_EQ(count(150, 38, 639, 114, COL_BLUE), 0);
    EXPECT_EQ(selected_copy, 0);
    EXPECT_TRUE(text_at(250, 202, "0165888", COL_WHITE));
}

TEST_F(Wave, MovingThePickRestoresTheLowerHalfOfItsOldColumn) {
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = i % 3 ? 255 : 0;
    uint32_t old = 349600;  // column 251 by both mappings
    ASSERT_EQ(marker_column(old), 251);
    ASSERT_EQ(151 + (uint64_t)489 * old / main_lenght, 251u);
    range_start = old;
    ispis_wavea();
    EXPECT_EQ(count(251, 116, 251, 189, COL_GREEN), 74);
    EXPECT_TRUE(text_at(312, 202, ">:0349600", COL_WHITE));
    range_start = 1200000;
    ispis_range();
    EXPECT_EQ(count(251, 116, 251, 189, COL_GREEN), 0);
    EXPECT_EQ(px(251, 188), COL_WAVE);  // the loud samples' dots are back
    EXPECT_EQ(px(251, 155), COL_YELLOW);  // and the guide dot: (251 - 151) is a multiple of 4
    EXPECT_EQ(px(251, 41), COL_WAVE);   // the upper half was never touched
    EXPECT_EQ(count(marker_column(1200000), 116, marker_column(1200000), 189, COL_GREEN), 74);
}

TEST_F(Wave, AfterARedrawAPickAtZeroLeavesTheDashes) {
    range_start = 0;
    ispis_wavea();
    EXPECT_TRUE(text_at(312, 202, ">:-------", COL_WHITE));
    EXPECT_EQ(count(150, 116, 639, 189, COL_GREEN), 0);
}

// Only samples 0 .. L - 1 exist: the first stretches of a recording begin before 0, and
// a stretch may run past the end. The active buffer is a short one, whose memory ends
// exactly at its length, so a read outside it is caught by the address sanitizer.
TEST_F(Wave, StretchesAreClippedToTheBuffer) {
    set_active_buffer(0);
    main_buffer[0] = 255;
    main_buffer[main_lenght - 1] = 0;
    ispis_wavea2(-2048, -1025);  // wholly before the start: sample 0 only
    EXPECT_EQ(count(151, 41, 638, 189, COL_WAVE), 1);
    EXPECT_EQ(px(151, 188), COL_WAVE);
    ispis_wavea2((long)main_lenght - 2, (long)main_lenght + 5000);
    EXPECT_EQ(px(637, 41), COL_WAVE);
    ispis_wavea2((long)main_lenght + 100, (long)main_lenght + 5000);  // wholly past the end
    EXPECT_EQ(count(151, 41, 638, 189, COL_WAVE), 2);
}

TEST_F(Wave, IncrementalDrawingWipesColumnsAheadOfTheNewSamples) {
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = 255;
    ispis_wavea();  // an earlier recording's dots
    ASSERT_EQ(px(400, 188), COL_WAVE);
    std::memset(main_buffer, SILENCE, main_lenght);
    bio = 151;
    ispis_wavea2(-1, 876000);  // the last sample plotted lies in column 400
    EXPECT_EQ(count(152, 41, 400, 189, COL_WAVE), 0);
    EXPECT_EQ(px(300, 115), COL_WHITE);
    EXPECT_EQ(px(401, 188), COL_WAVE);  // not yet reached
    EXPECT_EQ(bio, 400);
}

}  // namespace
