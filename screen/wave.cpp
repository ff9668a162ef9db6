#include "screen/wave.h"

#include "audio/buffers.h"
#include "core/config.h"
#include "core/tick.h"
#include "screen/fft.h"
#include "screen/grafika.h"
#include "screen/mouse.h"

BITMAP* slika1 = nullptr;
BITMAP* slika2 = nullptr;
int bio = WAVE_X1;
uint32_t oldblock_start = 0xFFFFFFFF, oldblock_end = 0xFFFFFFFF;
uint32_t oldrange_start = 0;

namespace {

const int MARKER_BOTTOM = 114;      // block markers span WAVE_Y1..MARKER_BOTTOM
const int PICK_TOP = 116;           // the pick line spans PICK_TOP..WAVE_Y2
const int GUIDE_UPPER = 75, GUIDE_LOWER = 155;
const int MARKER_ROWS = 74;
const uint32_t FORCE = 0xFFFFFFFF;
const int TICK_EVERY = 1000;  // samples plotted between two ticks of a full redraw

// A full redraw plots one screen column at a time into a memory copy of it, shown when
// the plotting leaves the column and before each tick: on a window every pixel drawn
// on the screen costs a display update of its own, a column costs one.
BITMAP* column = nullptr;  // 1 x (WAVE_Y2 - WAVE_Y1 + 1)
int column_x = -1;         // the screen column it holds, -1 = none

void column_show() {
    if (column_x < 0) return;
    blit(column, screen, 0, 0, column_x, WAVE_Y1, 1, WAVE_Y2 - WAVE_Y1 + 1);
    column_x = -1;
}

void column_take(int x) {
    if (!column) column = create_bitmap(1, WAVE_Y2 - WAVE_Y1 + 1);
    if (!column) return;  // then the dots go to the screen one by one
    blit(screen, column, x, WAVE_Y1, 0, 0, 1, WAVE_Y2 - WAVE_Y1 + 1);
    column_x = x;
}

uint32_t plot_step() {
    uint32_t step = main_lenght / (uint32_t)GUSTOCA;
    return step ? step : 1;
}

void guide_dots() {
    for (int x = WAVE_X1; x <= 637; x += 4) {
        putpixel(screen, x, GUIDE_UPPER, COL_YELLOW);
        putpixel(screen, x, GUIDE_LOWER, COL_YELLOW);
    }
}

void frame() {
    region_box(WAVE_PANEL);
    region_frame(WAVE_PANEL, COL_WHITE);
    hline(screen, WAVE_PANEL.x1, WAVE_CENTRE, WAVE_FRAME_X2, COL_WHITE);
    region_box(READOUT_LINE);
    region_box(STRIP_BOX);
    region_box(POSITION_READOUT);
    region_box(BLOCK_READOUT);
    textout_ex(screen, font, "Pos:       /       ", 154, 202, COL_WHITE, -1);
    textout_ex(screen, font, ">:-------", 312, 202, COL_WHITE, -1);
    num_ispis(186, 202, main_pos, 7, 1, COL_WHITE);
    num_ispis(250, 202, main_lenght, 7, 1, COL_WHITE);
    ispis_bloka();
    textout_ex(screen, font, "Decoded:", DECODED_LINE.x1 + 4, DECODED_LINE.y1 + 2, COL_WHITE, -1);
}

// The selection bar: one piece, or two when the block wraps past the buffer's end.
void selection_bar(int xs, int xe, bool wraps) {
    for (int y = SELECTION_Y1; y <= SELECTION_Y2; y++) {
        hline(screen, SELECTION_BAR.x1, y, WAVE_FRAME_X2, COL_BG);
        if (wraps) {
            hline(screen, xs, y, WAVE_FRAME_X2, COL_BLUE);
            hline(screen, WAVE_X1, y, xe, COL_BLUE);
        } else {
            hline(screen, xs, y, xe, COL_BLUE);
        }
    }
}

// Puts back the lower half of the column the old pick line stood in: the samples
// within one column's width of it, at the column the integer mapping gives.
void restore_pick_column(uint32_t old) {
    float q = (float)main_lenght / 489.0f;
    if ((float)old - q < 0) return;
    int xo = WAVE_X1 + (int)((uint64_t)489 * old / main_lenght);
    uint32_t step = plot_step();
    for (uint32_t i = (uint32_t)((float)old - q); (float)i < (float)old + q && i < main_lenght; i += step) {
        int y = sample_row(main_buffer[i]);
        if (y > WAVE_CENTRE) putpixel(screen, xo, y, COL_WAVE);
        if ((xo - WAVE_X1) % 4 == 0) putpixel(screen, xo, GUIDE_LOWER, COL_YELLOW);
    }
}

}  // namespace

int sample_column(uint32_t i) {
    uint32_t x = WAVE_X1 + (uint32_t)487 * i / main_lenght;
    return x > (uint32_t)WAVE_X2 ? WAVE_X2 : (int)x;
}

int marker_column(uint32_t p) {
    float f = 489.0f / (float)main_lenght;
    return (int)((float)WAVE_X1 + (float)p * f);
}

int sample_row(unsigned char s) {
    int y = WAVE_Y1 + 74 * s / 128;
    return y > 190 ? 190 : y;
}

void wave_reset() {
    bio = WAVE_X1;
    oldblock_start = oldblock_end = FORCE;
    oldrange_start = 0;
}

void ispis_wavea() { ispis_wavea2(0, (long)main_lenght - 1); }

void wave_redraw() {
    mouse_Hide();
    ispis_wavea();
}

void ispis_wavea2(long wav1, long wav2) {
    bool full = wav1 == 0 && wav2 == (long)main_lenght - 1;
    if (full) {
        fft_forget();  // the spectrum, when one was shown, gives way
        frame();
    }
    guide_dots();
    // Only samples 0 .. L - 1 exist: the stretch is clipped to them, and at least one
    // sample is plotted, as for any stretch.
    long end = wav2 < (long)main_lenght ? wav2 : (long)main_lenght;
    long i = wav1 + 1;
    if (i < 0) i = 0;
    if (i > (long)main_lenght - 1) i = (long)main_lenght - 1;
    long step = plot_step();
    long count = 0;
    do {
        // A long redraw keeps the streams fed and the clock going; the incremental
        // form is started by the tick itself, which has not yet noted the new position.
        if (full && ++count % TICK_EVERY == 0) {
            column_show();
            kuca(1);
        }
        int x = sample_column((uint32_t)i);
        mouse_Hide();
        if (full && x != column_x) {
            column_show();
            column_take(x);
        }
        // The column's pixels: in the memory copy when it holds this column.
        bool cached = x == column_x;
        BITMAP* target = cached ? column : screen;
        int tx = cached ? 0 : x, top = cached ? WAVE_Y1 : 0;
        if (bio < x) {
            vline(target, tx, WAVE_Y1 - top, WAVE_Y2 - top, COL_BG);
            putpixel(target, tx, WAVE_CENTRE - top, COL_WHITE);
        }
        bio = x;
        int y = sample_row(main_buffer[i]);
        if (y != WAVE_CENTRE) putpixel(target, tx, y - top, COL_WAVE);
        i += step;
    } while (i < end);
    column_show();
    guide_dots();
    oldblock_start = oldblock_end = FORCE;
    oldrange_start = 0;
    ispis_bloka();
    mouse_Hide();
    ispis_range();
}

void ispis_bloka() {
    if (block_start == oldblock_start) return;
    textout_ex(screen, font, "Marked:1234567/1234567(1234567)", 392, 202, COL_WHITE, -1);
    region_fill(BLOCK_START_FIELD, COL_BG);
    region_fill(BLOCK_END_FIELD, COL_BG);
    region_fill(BLOCK_LENGTH_FIELD, COL_BG);
    if (block_end != block_start && rx_active == MAIN_BUF) {
        mouse_Hide();
        bool wraps = block_end < block_start;
        uint32_t length = wraps ? main_lenght - block_start + block_end : block_end - block_start;
        num_ispis(BLOCK_START_FIELD.x1, BLOCK_START_FIELD.y1, block_start, 7, 1, COL_WHITE);
        num_ispis(BLOCK_END_FIELD.x1, BLOCK_END_FIELD.y1, block_end, 7, 1, COL_WHITE);
        num_ispis(BLOCK_LENGTH_FIELD.x1, BLOCK_LENGTH_FIELD.y1, length, 7, 1, COL_WHITE);
        if (selected_copy == 1) {
            blit(slika1, screen, 0, 0, marker_column(oldblock_start), WAVE_Y1, 1, MARKER_ROWS);
            blit(slika2, screen, 0, 0, marker_column(oldblock_end), WAVE_Y1, 1, MARKER_ROWS);
        }
        int xs = marker_column(block_start), xe = marker_column(block_end);
        blit(screen, slika1, xs, WAVE_Y1, 0, 0, 1, MARKER_ROWS);
        blit(screen, slika2, xe, WAVE_Y1, 0, 0, 1, MARKER_ROWS);
        vline(screen, xs, WAVE_Y1, MARKER_BOTTOM, COL_BLUE);
        vline(screen, xe, WAVE_Y1, MARKER_BOTTOM, COL_BLUE);
        selection_bar(xs, xe, wraps);
        selected_copy = 1;
        oldblock_start = block_start;
        oldblock_end = block_end;
    } else {
        selected_copy = 0;
        textout_ex(screen, font, "-------", BLOCK_START_FIELD.x1, BLOCK_START_FIELD.y1, COL_WHITE, -1);
        textout_ex(screen, font, "-------", BLOCK_END_FIELD.x1, BLOCK_END_FIELD.y1, COL_WHITE, -1);
        textout_ex(screen, font, "-------", BLOCK_LENGTH_FIELD.x1, BLOCK_LENGTH_FIELD.y1, COL_WHITE, -1);
    }
    vline(screen, WAVE_PANEL.x1, WAVE_PANEL.y1, 160, COL_WHITE);
    mouse_Show();
}

void ispis_range() {
    if (range_start != oldrange_start) {
        uint32_t old = oldrange_start;
        mouse_Hide();
        region_fill(PICK_FIELD, COL_BG);
        textprintf_ex(screen, font, PICK_FIELD.x1, PICK_FIELD.y1, COL_WHITE, -1, ">:%07lu", (unsigned long)range_start);
        vline(screen, marker_column(old), PICK_TOP, WAVE_Y2, COL_BG);
        restore_pick_column(old);
        vline(screen, marker_column(range_start), PICK_TOP, WAVE_Y2, COL_GREEN);
        mouse_Show();
    }
    oldrange_start = range_start;
}
