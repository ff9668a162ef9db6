// The generated font.dat: its first object is a 10 x 16 font drawn from the VGA
// console glyphs, in code page 437 order, ink only where the glyph has it.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

const int CELL_W = 10, CELL_H = 16;
const int PAPER = 5, INK = 7;  // any two colours: the font is drawn transparently

struct FontDat : ::testing::Test {
    DATAFILE* dat = nullptr;
    FONT* large = nullptr;
    BITMAP* cell = nullptr;

    void SetUp() override {
        if (!system_driver) {
            set_uformat(U_ASCII);
            ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        }
        set_color_depth(8);
        dat = load_datafile(KESTRA_BINARY_DIR "/font.dat");
        ASSERT_NE(dat, nullptr) << KESTRA_BINARY_DIR "/font.dat";
        ASSERT_EQ(dat[0].type, DAT_FONT);
        large = (FONT*)dat[0].dat;
        cell = create_bitmap_ex(8, CELL_W, CELL_H);
        ASSERT_NE(cell, nullptr);
    }
    void TearDown() override {
        if (cell) destroy_bitmap(cell);
        if (dat) unload_datafile(dat);
    }

    // Draws character `ch` alone into the cell; true where it left ink.
    void draw(int ch) {
        const char text[2] = {(char)ch, 0};
        clear_to_color(cell, PAPER);
        textout_ex(cell, large, text, 0, 0, INK, -1);
    }
    bool ink(int x, int y) { return getpixel(cell, x, y) == INK; }
};

TEST_F(FontDat, IsTenBySixteenPixelsPerCharacterCell) {
    EXPECT_EQ(text_length(large, "W"), CELL_W);
    EXPECT_EQ(text_length(large, "N0CALL  "), 8 * CELL_W);
    EXPECT_EQ(text_height(large), CELL_H);
}

TEST_F(FontDat, DrawsTheConsoleGlyphOfHCentredInItsCell) {
    // VGA "H": rows 2..11 hold 0xC6 (two strokes of two pixels), row 6 0xFE (the bar);
    // one blank column pads each side of the 8-pixel glyph.
    draw('H');
    for (int y = 0; y < CELL_H; y++) {
        const int row = y < 2 || y > 11 ? 0x00 : y == 6 ? 0xFE : 0xC6;
        for (int x = 0; x < CELL_W; x++) {
            const bool expected = x >= 1 && x <= 8 && (row & (0x80 >> (x - 1)));
            EXPECT_EQ(getpixel(cell, x, y), expected ? INK : PAPER) << "x " << x << " y " << y;
        }
    }
}

TEST_F(FontDat, KeepsEveryPrintableGlyphInsideItsPadding) {
    for (int ch = 32; ch <= 126; ch++) {
        draw(ch);
        int inked = 0;
        for (int y = 0; y < CELL_H; y++) {
            EXPECT_FALSE(ink(0, y) || ink(CELL_W - 1, y)) << "character " << ch << " row " << y;
            for (int x = 0; x < CELL_W; x++) inked += ink(x, y);
        }
        if (ch == ' ') {
            EXPECT_EQ(inked, 0);
        } else {
            EXPECT_GT(inked, 0) << "character " << ch << " is blank";
        }
    }
}

TEST_F(FontDat, MapsTheUpperHalfAsCodePage437) {
    draw(0xDB);  // full block: the whole 8 x 16 glyph
    for (int y = 0; y < CELL_H; y++)
        for (int x = 1; x <= 8; x++) EXPECT_TRUE(ink(x, y)) << "x " << x << " y " << y;
    draw(0xC4);  // box drawing light horizontal: one full row, nothing above the middle
    int full_rows = 0;
    for (int y = 0; y < CELL_H; y++) {
        int inked = 0;
        for (int x = 1; x <= 8; x++) inked += ink(x, y);
        full_rows += inked == 8;
        if (y < 6) {
            EXPECT_EQ(inked, 0) << "row " << y;
        }
    }
    EXPECT_EQ(full_rows, 1);
}

}  // namespace
