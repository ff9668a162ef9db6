#include "screen/transfer.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

#include "audio/buffers.h"
#include "audio/record.h"
#include "core/input.h"
#include "core/status.h"
#include "core/quit.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/wave.h"

int tools_maska = 7;

namespace {

const int POINTER_SPAN = 489;  // columns over which the pointer maps the buffer

const int TOOL1_PRESSED = 0x10, TOOL2_PRESSED = 0x20;
const int PRESS_MS = 100;      // CROP and CUT stay drawn pressed this long
const int CUT_PRESS_MS = 200;  // and CUT< and CUT> this long

const int COPY_LAST_X = 101;  // pointer x beyond which a click on the copy row means "None"

// From the frame's left edge, which the bar itself never reaches.
void clear_selection_bar() {
    hline(screen, WAVE_X1 - 1, SELECTION_Y1, WAVE_FRAME_X2, COL_BG);
    hline(screen, WAVE_X1 - 1, SELECTION_Y2, WAVE_FRAME_X2, COL_BG);
}

void draw_copy_digit(int k, int x, int y, int colour) {
    char digit[2] = {(char)('1' + k), 0};
    textout_ex(screen, font, digit, x, y, colour, -1);
}

// CUT< and CUT>: the active short buffer from or up to its pick, then shown again.
void short_tool(bool before) {
    uint32_t p = buf[rx_active].block1, D = buf[rx_active].duzina;
    ispis_tools(tools_maska | (before ? TOOL1_PRESSED : TOOL2_PRESSED));
    if (before)
        samples_cut_before(main_buffer, D, p);
    else
        samples_cut_after(main_buffer, D, p);
    rest_fed(CUT_PRESS_MS);
    ispis_tools(tools_maska);
    wave_redraw();
    mouse_Show();
}

// After CROP and CUT: the panel anew, with no saved columns under the markers taken as valid.
int tool_released(int maska, int bit) {
    maska &= ~bit;
    ispis_tools(maska);
    wave_redraw();
    selected_copy = 0;
    ispis_bloka();
    mouse_Show();
    return maska;
}

void end_drag() {
    wave_redraw();
    mouse_Show();
    // The release is not taken for a new click by the next pass.
    MSTATE_LEFT = MSTATE_RIGHT = MSTATE_MID = 0;
}

// One pass of a drag's waiting loop, besides the tick.
void drag_idle() {
    idle();
    check_signals();
}

}  // namespace

void transfer_reset() { tools_maska = 7; }

// (x - 151) * L / 489 stays within 32 bits: 487 times the longest buffer (6836224
// samples) is below 2^32.
uint32_t pointer_sample(int x, uint32_t L) {
    int c = x < WAVE_X1 ? WAVE_X1 : x > WAVE_X2 ? WAVE_X2 : x;
    return (uint32_t)(c - WAVE_X1) * L / POINTER_SPAN;
}

void block_copy(unsigned char* to, const unsigned char* b, uint32_t L, uint32_t start, uint32_t end) {
    if (end >= start) {
        std::memcpy(to, b + start, end - start);
        return;
    }
    std::memcpy(to, b + start, L - start);
    std::memcpy(to + (L - start), b, end);
}

// Turning the whole buffer so that the block's first sample comes to index 0 puts the
// tail piece and then the head piece at [0, S) with any overlap of their places handled.
void block_crop(unsigned char* b, uint32_t L, uint32_t start, uint32_t end) {
    uint32_t S = end >= start ? end - start : L - start + end;
    std::rotate(b, b + start, b + L);
    std::memset(b + S, SILENCE, L - S);
}

void block_silence(unsigned char* b, uint32_t L, uint32_t start, uint32_t end) {
    if (end >= start) {
        std::memset(b + start, SILENCE, end - start);
        return;
    }
    std::memset(b + start, SILENCE, L - start);
    std::memset(b, SILENCE, end);
}

void samples_cut_before(unsigned char* b, uint32_t D, uint32_t p) {
    std::memmove(b, b + p, D - p);
    std::memset(b + (D - p), SILENCE, p);
}

void samples_cut_after(unsigned char* b, uint32_t D, uint32_t p) { std::memset(b + p, SILENCE, D - p); }

void copy_block(int k) {
    block_copy(buf[k].handler, main_buffer, main_lenght, block_start, block_end);
    buf[k].zauzet = 1;
}

void fit_selection() {
    uint32_t L = buf[MAIN_BUF].duzina;
    bool block = block_end != block_start;
    bool dropped = false;
    if (block && (block_start >= L || block_end != (block_start + buf[0].duzina) % L)) {
        block_start = block_end = 0;
        selected_copy = 0;
        if (rx_active == MAIN_BUF) {
            mouse_Hide();
            clear_selection_bar();
        }
        dropped = true;
    }
    bool shown = rx_active == MAIN_BUF;
    uint32_t pick = shown ? range_start : buf[MAIN_BUF].block1;
    if (pick >= L) {
        buf[MAIN_BUF].block1 = buf[MAIN_BUF].block2 = 0;
        if (shown) range_start = range_end = 0;
        dropped = true;
    }
    if (!dropped) return;
    ispis_wave_table(ws_now());
    ispis_tools(tools_maska);
    ispis_copy(0, tools_maska);
}

void ispis_copy(int xx, int maska) {
    mouse_Hide();
    bool enabled = rx_active == MAIN_BUF && block_end != block_start;
    for (int i = 0; i < 8; i++) {
        region d = moved(COPY_DIGIT, COPY_STEP * i, 0);
        region_button(COL_LIGHTGREY, d, -1);
        draw_copy_digit(i, d.x1 + 3, 200, enabled ? COL_WHITE : COL_DARKGREY);
    }
    // The label's place is cleared too, so that it also replaces a pressed "None".
    region_fill(COPY_LABEL, COL_BG);
    textout_ex(screen, font, "<COPY", 103, 200, enabled ? COL_WHITE : COL_LIGHTGREY, -1);
    if (xx != 0) {
        if (xx <= COPY_LAST_X) {
            int k = (xx - 6) / COPY_STEP;  // truncated towards zero: x = 5 is Buf#1 too
            region d = moved(COPY_DIGIT, COPY_STEP * k, 0);
            region_button(COL_WHITE, d, 1);
            draw_copy_digit(k, d.x1 + 4, 201, COL_BG);
            copy_block(k);
        } else {
            region_button(COL_WHITE, COPY_LABEL, 1);
            textout_ex(screen, font, "None", 108, 201, COL_BG, -1);
        }
        ispis_tools(maska);
        ispis_ikona(-1);
        selected_copy = 0;
    }
    mouse_Show();
}

void select_copy() {
    uint32_t S = buf[0].duzina;
    block_start = 0;
    block_end = S;
    ispis_tools(tools_maska);
    while (mouse_b & 1) {
        kuca(1);
        block_start = pointer_sample(mouse_x, main_lenght);
        block_end = (block_start + S) % main_lenght;
        ispis_bloka();
        drag_idle();
    }
    ispis_copy(0, 0);
    end_drag();
}

void select_range() {
    range_start = pointer_sample(mouse_x, main_lenght);
    buf[rx_active].block1 = 1;  // a pick exists while dragging
    ispis_tools(tools_maska);
    mouse_Show();
    for (;;) {
        kuca(1);
        if (!(mouse_b & 2)) break;
        range_start = pointer_sample(mouse_x, main_lenght);
        ispis_range();
        drag_idle();
    }
    // A release at the far left gives 0: no pick.
    buf[rx_active].block1 = buf[rx_active].block2 = range_start;
    ispis_wave_table(ws_now());
    ispis_tools(tools_maska);
    end_drag();
}

int tools_crop(int maska) {
    int was = ws_now();
    if (was & WS_RECORDING) stop_recording();
    work_status = ws_apply(stop(ws_now() | WS_ENDED));
    ispis_tools(maska | TOOL1_PRESSED);
    block_crop(main_buffer, main_lenght, block_start, block_end);
    rest_fed(PRESS_MS);
    // The new recording starts at sample 0, over the cropped material.
    if (was & WS_RECORDING) work_status = ws_apply(record(ws_now() | WS_RECORDING));
    return tool_released(maska, TOOL1_PRESSED);
}

int tools_cut(int maska) {
    ispis_tools(maska | TOOL2_PRESSED);
    block_silence(main_buffer, main_lenght, block_start, block_end);
    rest_fed(PRESS_MS);
    return tool_released(maska, TOOL2_PRESSED);
}

void cut_before() { short_tool(true); }
void cut_after() { short_tool(false); }

void clear_buffer(int k) {
    mouse_Hide();
    ispis_ikona(k);
    // The main buffer is cleared without a question; the menu refuses Clear on an
    // empty short buffer.
    int choice = k == MAIN_BUF ? M_CLEAR : otvori_menu(k, 0);
    if (ws_now() & WS_RECORDING) wave_redraw();
    mouse_Show();
    if (choice == M_CLEAR) {
        clear_samples(k, buf[k].duzina);
        if (k == MAIN_BUF) {
            block_start = block_end = 0;
            selected_copy = 0;
            ispis_bloka();
        }
        buf[k].zauzet = 0;
    }
    ispis_ikona(-1);
    if (k == rx_active) {
        wave_redraw();
        ispis_tools(tools_maska);
        mouse_Hide();
        clear_selection_bar();
    }
}
