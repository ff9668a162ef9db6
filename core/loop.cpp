#include "core/loop.h"

#include <allegro.h>

#include <cstdint>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "platform/cpu.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "screen/helper.h"
#include "screen/mouse.h"
#include "screen/pings.h"
#include "screen/transfer.h"
#include "screen/wave.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

int tools_maska = 7;
int tipka = 0;
int kkk = 0;
int MSTATE_LEFT = 0, MSTATE_RIGHT = 0, MSTATE_MID = 0;

namespace {

const int PRESS_MS = 100;  // a clicked switch stays drawn pressed this long

// What a zone or a key does.
enum action {
    A_NONE,            // handled elsewhere (the screenshot)
    A_SELECT_BUFFER,   // buffer table, or a pending function key
    A_FUNCTION_KEY,    // tipka = arg
    A_EXIT,            // Alt+X
    A_REC,
    A_STOP,
    A_STOP_ALL,        // Esc
    A_PLAY,
    A_PICK,            // arg 1: stop the playback stream first
    A_FFT,             // never reached: FFT is not available, its guard never holds
    A_DECODE,          // the same for Dcode
    A_SPACE_MARK,
    A_ENTER_COPY,
    A_SPEED_LEFT,
    A_SPEED_SCALE,
    A_SPEED_RIGHT,
    A_SPEED_TOGGLE,
    A_TONE_LEFT,
    A_TONE_SCALE,
    A_TONE_RIGHT,
    A_TONE_TOGGLE,
    A_BOTH_TOGGLES,    // Backspace: each toggle with its restart
    A_CROP,
    A_CUT,
    A_CUT_BEFORE,
    A_CUT_AFTER,
    A_COPY_ROW,
    A_SELECT_COPY,
    A_MIXER,
    A_QUIT,
    A_TXSPEED_LEFT,
    A_TXSPEED_SCALE,
    A_TXSPEED_RIGHT,
    A_TXTONE_LEFT,
    A_TXTONE_SCALE,
    A_TXTONE_RIGHT,
    A_MYCALL,
    A_TORADIO,
    A_REPORT,
    A_GENERATE,
    A_SEND,            // send(arg)
    A_STOPSEND,
    A_PERIOD,          // arg: ms to show the switch pressed
    A_AUTORECORD,
    A_EDIT_TEXT,       // edit_txtext(arg)
    A_PTT,
    A_CLEAR_ICON,      // the small button of buffer arg
    A_MENU,            // otvori_menu(rx_active, arg)
    A_DELETE,
    A_SELECT_RANGE,
    A_EFFECTS,         // right or middle button: both effects toggled together
    A_PICK_AGAIN,      // pick-play starts again from the pick pointer
    A_PING,            // ping_step(arg): the pick to the next (1) or previous (-1) ping
};

// When a zone or key may act, beyond its rectangle or code.
enum condition {
    C_ALWAYS,
    C_RECORDING,
    C_MAIN,
    C_MAIN_BLOCK,
    C_CROP,
    C_CUT,
    C_PICK,
    C_SHORT,
    C_SHORT_PICK,
    C_FFT_FREE,
    C_DECODE_FREE,
    C_PICKPLAYING,
    C_PINGFINDER,      // PingFinder=1
};

struct zone {
    int x1, y1, x2, y2;
    int condition;
    int action, arg;
    bool ends;  // later zones of this pass are skipped
};

// Left clicks, in the order they are tested; every zone but the first also needs tipka 0.
const zone LEFT_ZONES[] = {
    {0, 0, 639, 23, C_ALWAYS, A_SELECT_BUFFER, 0, true},
    {5, 40, 51, 50, C_ALWAYS, A_REC, 0, false},
    {52, 40, 98, 50, C_ALWAYS, A_STOP, 0, true},
    {99, 40, 145, 50, C_ALWAYS, A_PLAY, 0, true},
    {5, 60, 50, 70, C_FFT_FREE, A_FFT, 0, false},
    {52, 60, 98, 70, C_DECODE_FREE, A_DECODE, 0, false},
    {99, 60, 145, 70, C_PICK, A_PICK, 1, true},
    {5, 90, 24, 110, C_ALWAYS, A_SPEED_LEFT, 0, true},
    {25, 90, 103, 110, C_ALWAYS, A_SPEED_SCALE, 0, true},
    {104, 90, 122, 110, C_ALWAYS, A_SPEED_RIGHT, 0, true},
    {125, 92, 143, 108, C_ALWAYS, A_SPEED_TOGGLE, 0, true},
    {5, 130, 24, 150, C_ALWAYS, A_TONE_LEFT, 0, true},
    {25, 130, 103, 150, C_ALWAYS, A_TONE_SCALE, 0, true},
    {104, 130, 122, 150, C_ALWAYS, A_TONE_RIGHT, 0, true},
    {125, 132, 143, 148, C_ALWAYS, A_TONE_TOGGLE, 0, true},
    {5, 210, 74, 220, C_CROP, A_CROP, 0, false},
    {5, 210, 74, 220, C_SHORT_PICK, A_CUT_BEFORE, 0, false},
    {75, 210, 145, 220, C_CUT, A_CUT, 0, false},
    {75, 210, 145, 220, C_SHORT_PICK, A_CUT_AFTER, 0, false},
    {5, 198, 100, 208, C_MAIN_BLOCK, A_COPY_ROW, 0, false},
    {WAVE_X1, WAVE_Y1, WAVE_X2, WAVE_Y2, C_MAIN, A_SELECT_COPY, 0, true},
    {587, 227, 636, 237, C_ALWAYS, A_MIXER, 0, true},
    {587, 261, 636, 271, C_ALWAYS, A_QUIT, 0, true},
    {7, 242, 25, 258, C_ALWAYS, A_TXSPEED_LEFT, 0, true},
    {26, 242, 124, 258, C_ALWAYS, A_TXSPEED_SCALE, 0, true},
    {125, 242, 143, 258, C_ALWAYS, A_TXSPEED_RIGHT, 0, true},
    {7, 282, 25, 298, C_ALWAYS, A_TXTONE_LEFT, 0, true},
    {26, 282, 124, 298, C_ALWAYS, A_TXTONE_SCALE, 0, true},
    {125, 282, 143, 298, C_ALWAYS, A_TXTONE_RIGHT, 0, true},
    {6, 320, 145, 343, C_ALWAYS, A_MYCALL, 0, true},
    {6, 360, 145, 383, C_ALWAYS, A_TORADIO, 0, true},
    {6, 400, 145, 423, C_ALWAYS, A_REPORT, 0, true},
    {5, 430, 145, 445, C_ALWAYS, A_GENERATE, 0, true},
    {540, 296, 580, 311, C_ALWAYS, A_SEND, 0, true},
    {540, 321, 580, 336, C_ALWAYS, A_SEND, 1, true},
    {540, 346, 580, 361, C_ALWAYS, A_SEND, 2, true},
    {540, 371, 580, 386, C_ALWAYS, A_SEND, 3, true},
    {540, 396, 580, 411, C_ALWAYS, A_SEND, 4, true},
    {540, 421, 580, 436, C_ALWAYS, A_SEND, 5, true},
    {590, 421, 620, 436, C_ALWAYS, A_SEND, 6, true},
    {590, 296, 620, 411, C_ALWAYS, A_STOPSEND, 0, true},
    {5, 452, 130, 463, C_ALWAYS, A_PERIOD, PRESS_MS, true},
    {135, 452, 145, 463, C_ALWAYS, A_AUTORECORD, 0, true},
    {202, 296, 530, 311, C_ALWAYS, A_EDIT_TEXT, 0, true},
    {202, 321, 530, 336, C_ALWAYS, A_EDIT_TEXT, 1, true},
    {202, 346, 530, 361, C_ALWAYS, A_EDIT_TEXT, 2, true},
    {202, 371, 530, 386, C_ALWAYS, A_EDIT_TEXT, 3, true},
    {202, 396, 530, 411, C_ALWAYS, A_EDIT_TEXT, 4, true},
    {202, 421, 530, 436, C_ALWAYS, A_EDIT_TEXT, 5, true},
    {587, 244, 636, 254, C_ALWAYS, A_PTT, 0, true},
    {279, 23, 288, 31, C_ALWAYS, A_CLEAR_ICON, 0, false},
    {329, 23, 338, 31, C_ALWAYS, A_CLEAR_ICON, 1, false},
    {379, 23, 388, 31, C_ALWAYS, A_CLEAR_ICON, 2, false},
    {429, 23, 438, 31, C_ALWAYS, A_CLEAR_ICON, 3, false},
    {479, 23, 488, 31, C_ALWAYS, A_CLEAR_ICON, 4, false},
    {529, 23, 538, 31, C_ALWAYS, A_CLEAR_ICON, 5, false},
    {579, 23, 588, 31, C_ALWAYS, A_CLEAR_ICON, 6, false},
    {629, 23, 638, 31, C_ALWAYS, A_CLEAR_ICON, 7, false},
    {228, 23, 238, 31, C_ALWAYS, A_CLEAR_ICON, MAIN_BUF, false},
};

// Which buttons a right or middle zone answers to.
enum trigger {
    T_RIGHT_FREE,      // right button held, no left-click handled in this pass
    T_RIGHT,           // right button held
    T_NEW_RIGHT_OR_MID,  // right button pressed in this pass inside, or middle held anywhere
    T_RIGHT_OR_MID,    // right or middle button held, anywhere
};

struct button_zone {
    int x1, y1, x2, y2;
    int trigger, condition;
    int action, arg;
};

// Right and middle buttons, after the left-click zones of the same pass.
const button_zone OTHER_ZONES[] = {
    {540, 296, 580, 311, T_RIGHT_FREE, C_ALWAYS, A_SEND, -1},
    {540, 321, 580, 336, T_RIGHT_FREE, C_ALWAYS, A_SEND, -2},
    {540, 346, 580, 361, T_RIGHT_FREE, C_ALWAYS, A_SEND, -3},
    {540, 371, 580, 386, T_RIGHT_FREE, C_ALWAYS, A_SEND, -4},
    {540, 396, 580, 411, T_RIGHT_FREE, C_ALWAYS, A_SEND, -5},
    {540, 421, 580, 436, T_RIGHT_FREE, C_ALWAYS, A_SEND, -6},
    {WAVE_X1, WAVE_Y1, WAVE_X2, WAVE_Y2, T_RIGHT, C_ALWAYS, A_SELECT_RANGE, 0},
    {1, WAVE_Y1, WAVE_X1 - 1, WAVE_Y2, T_NEW_RIGHT_OR_MID, C_ALWAYS, A_EFFECTS, 0},
    {0, 0, 639, 479, T_RIGHT_OR_MID, C_PICKPLAYING, A_PICK_AGAIN, 0},
};

struct key_entry {
    int code;  // scan code * 256 + character, matched exactly
    int condition;
    int action, arg;
};

// Keys, in the order they are tested; every entry is tested for the one key read.
const key_entry KEYS[] = {
    {KC_ALT_X, C_ALWAYS, A_EXIT, 0},
    {KC_F1, C_ALWAYS, A_FUNCTION_KEY, 1},
    {KC_F2, C_ALWAYS, A_FUNCTION_KEY, 2},
    {KC_F3, C_ALWAYS, A_FUNCTION_KEY, 3},
    {KC_F4, C_ALWAYS, A_FUNCTION_KEY, 4},
    {KC_F5, C_ALWAYS, A_FUNCTION_KEY, 5},
    {KC_F6, C_ALWAYS, A_FUNCTION_KEY, 6},
    {KC_F7, C_ALWAYS, A_FUNCTION_KEY, 7},
    {KC_F8, C_ALWAYS, A_FUNCTION_KEY, 8},
    {KC_F9, C_ALWAYS, A_FUNCTION_KEY, 9},
    {KC_SPACE, C_RECORDING, A_SPACE_MARK, 0},
    {KC_ENTER, C_MAIN_BLOCK, A_ENTER_COPY, 0},
    {KC_R, C_ALWAYS, A_REC, 0},
    {KC_P, C_ALWAYS, A_PLAY, 0},
    {KC_ESC, C_ALWAYS, A_STOP_ALL, 0},
    {KC_S, C_ALWAYS, A_STOP, 0},
    {KC_I, C_PICK, A_PICK, 0},
    {KC_M, C_ALWAYS, A_MYCALL, 0},
    {KC_T, C_ALWAYS, A_TORADIO, 0},
    {KC_E, C_ALWAYS, A_REPORT, 0},
    {KC_G, C_ALWAYS, A_GENERATE, 0},
    {KC_O, C_ALWAYS, A_STOPSEND, 0},
    {KC_1, C_ALWAYS, A_SEND, 0},
    {KC_2, C_ALWAYS, A_SEND, 1},
    {KC_3, C_ALWAYS, A_SEND, 2},
    {KC_4, C_ALWAYS, A_SEND, 3},
    {KC_5, C_ALWAYS, A_SEND, 4},
    {KC_6, C_ALWAYS, A_SEND, 5},
    {KC_EXCLAM, C_ALWAYS, A_EDIT_TEXT, 0},
    {KC_AT, C_ALWAYS, A_EDIT_TEXT, 1},
    {KC_HASH, C_ALWAYS, A_EDIT_TEXT, 2},
    {KC_DOLLAR, C_ALWAYS, A_EDIT_TEXT, 3},
    {KC_PERCENT, C_ALWAYS, A_EDIT_TEXT, 4},
    {KC_CARET, C_ALWAYS, A_EDIT_TEXT, 5},
    {KC_ALT_COMMA, C_SHORT_PICK, A_CUT_BEFORE, 0},
    {KC_ALT_STOP, C_SHORT_PICK, A_CUT_AFTER, 0},
    {KC_BRACKET_LEFT, C_ALWAYS, A_SPEED_LEFT, 0},
    {KC_BRACKET_RIGHT, C_ALWAYS, A_SPEED_RIGHT, 0},
    {KC_BACKSLASH, C_ALWAYS, A_SPEED_TOGGLE, 0},
    {KC_BACKSPACE, C_ALWAYS, A_BOTH_TOGGLES, 0},
    {KC_BRACE_LEFT, C_ALWAYS, A_TONE_LEFT, 0},
    {KC_BRACE_RIGHT, C_ALWAYS, A_TONE_RIGHT, 0},
    {KC_BAR, C_ALWAYS, A_TONE_TOGGLE, 0},
    {KC_LEFT, C_ALWAYS, A_TXSPEED_LEFT, 0},
    {KC_RIGHT, C_ALWAYS, A_TXSPEED_RIGHT, 0},
    {KC_UP, C_ALWAYS, A_TXTONE_LEFT, 0},
    {KC_DOWN, C_ALWAYS, A_TXTONE_RIGHT, 0},
    {KC_ALT_S, C_SHORT, A_MENU, 2},
    {KC_ALT_L, C_SHORT, A_MENU, 1},
    {KC_DELETE, C_ALWAYS, A_DELETE, 0},
    {KC_V, C_ALWAYS, A_MIXER, 0},
    {KC_PAD_MINUS, C_ALWAYS, A_PERIOD, 0},
    {KC_CTRL_INSERT, C_ALWAYS, A_NONE, 0},  // Ctrl+Insert: the tick saves the screen when it sees kkk
    {KC_N, C_PINGFINDER, A_PING, 1},
    {KC_B, C_PINGFINDER, A_PING, -1},
};

bool has_block() { return block_end != block_start; }
bool shown_has_pick() { return buf[rx_active].block1 != 0; }

bool holds(int c) {
    bool main = rx_active == MAIN_BUF;
    switch (c) {
        case C_RECORDING: return (ws_now() & WS_RECORDING) != 0;
        case C_MAIN: return main;
        case C_MAIN_BLOCK: return main && has_block();
        case C_CROP: return main && (tools_maska & 0x02) && has_block();
        case C_CUT: return main && (tools_maska & 0x04) && has_block();
        case C_PICK: return shown_has_pick();
        case C_SHORT: return !main;
        case C_SHORT_PICK: return !main && shown_has_pick();
        case C_FFT_FREE: return (ws_now() & WS_FFT_BUSY) == 0;
        case C_DECODE_FREE: return (ws_now() & WS_DECODE_BUSY) == 0;
        case C_PICKPLAYING: return (ws_now() & WS_PICKPLAY) != 0;
        case C_PINGFINDER: return PINGFINDER != 0;
        default: return true;
    }
}

void redraw_wave() {
    mouse_Hide();
    ispis_wavea();
}


// After a change of playback speed or tone: a running playback starts again with it.
void restart_playback() {
    if (ws_now() & WS_PLAYING) work_status = ws_apply(play(work_status | WS_PLAYING));
    if (ws_now() & WS_PICKPLAY) work_status = ws_apply(range(work_status | WS_PICKPLAY));
}

// After a change of TX speed or tone: the message or the tune starts again.
void restart_transmit() {
    if (TX != 0) send(TX - 1);
}

void toggle_speed() {
    ispis_speed(speed, 8);
    onspeed = 1 - onspeed;
    rest_fed(PRESS_MS);
    ispis_speed(speed, 0);
}

void toggle_tone() {
    ispis_tone(tone, 8);
    ontone = 1 - ontone;
    rest_fed(PRESS_MS);
    ispis_tone(tone, 0);
}

void toggle_effects() {
    ispis_tone(tone, 8);
    ispis_speed(speed, 8);
    ontone = 1 - ontone;
    onspeed = 1 - onspeed;
    rest_fed(PRESS_MS);
    ispis_tone(tone, 0);
    ispis_speed(speed, 0);
}

void select_buffer() {
    stop_playback();
    stop_recording();
    work_status = ws_apply(ws_now() & WS_NOT_RECEIVING);
    int target = tipka >= 1 && tipka <= 8 ? tipka - 1
                 : tipka == 9 || mouse_x < 240 ? MAIN_BUF
                                               : (mouse_x - 240) / 50;
    old_rx_active = rx_active;
    bool changed = target != rx_active;
    set_active_buffer(target);
    if (target == MAIN_BUF) {
        selected_copy = block_start != 0;
    } else if (changed) {
        mouse_Hide();
        hline(screen, WAVE_X1, SELECTION_Y1, WAVE_FRAME_X2, COL_BG);
        hline(screen, WAVE_X1, SELECTION_Y2, WAVE_FRAME_X2, COL_BG);
    } else {
        selected_copy = 0;
    }
    if (changed) {
        ispis_rx_table(old_rx_active, target);
        ispis_wave_table(work_status);
    }
    ispis_tools(tools_maska);
    redraw_wave();
    ispis_copy(0, 0);
}

void rec() {
    if (rx_active != MAIN_BUF) {
        // Switch to the main buffer first: the keys are read in the next passes.
        key_queue(KC_F9);
        key_queue(KC_R);
        return;
    }
    if (ws_now() & WS_RECORDING) stop_recording();
    work_status = ws_apply(record(ws_now() | WS_RECORDING));
}

// Reception stops; a transmission goes on.
void stop_reception() {
    stop_playback();
    stop_recording();
    work_status = ws_apply(stop((ws_now() | WS_ENDED) & WS_NOT_RECEIVING));
}

void stop_everything() {
    stop_recording();
    stopsend();
    stop_playback();
    work_status = ws_apply(ws_now() & WS_NOT_ACTIVE);
    work_status = ws_apply(stop(ws_now() | WS_ENDED));
}

void pick(bool stop_stream) {
    if (stop_stream) stop_playback();
    mouse_Hide();
    rectfill(screen, STRIP_X1, STRIP_Y1, STRIP_X2, STRIP_Y2, COL_BG);
    work_status = ws_apply(range(ws_now() | WS_PICKPLAY));
}

// The pick pointer and a block one short buffer long, SPACEDELAY ms before the
// recording position, wrapping to the buffer's end.
void space_mark() {
    uint32_t L = main_lenght;
    uint32_t p = L - sb_curlength.load();
    uint32_t back = (uint32_t)(SPACEDELAY * DSP_SPEED / 1000);
    uint32_t m = (p + L - back) % L;
    range_start = range_end = m;
    buf[rx_active].block1 = buf[rx_active].block2 = m;
    block_start = m;
    block_end = (m + buf[0].duzina) % L;
    redraw_wave();
    ispis_tools(tools_maska);
}

void enter_copy() {
    int k = 0;
    while (k < MAIN_BUF && buf[k].zauzet != 0) k++;
    mouse_Hide();
    rectfill(screen, 0, 472, 639, 479, COL_BG);
    if (k < MAIN_BUF) {
        textprintf_ex(screen, font, 4, 472, COL_WHITE, -1, "Selection copied to buffer #%d", k + 1);
    } else {
        k = MAIN_BUF - 1;
        textout_ex(screen, font, "No empty buffer, selection copied to buffer #8 !!", 4, 472, COL_WHITE, -1);
    }
    copy_block(k);
    ispis_tools(tools_maska);
    ispis_ikona(-1);
}

// Clears the shown buffer; a running recording goes on.
void delete_shown() {
    clear_samples(rx_active, main_lenght);
    if (rx_active == MAIN_BUF) {
        block_start = block_end = 0;
        selected_copy = 0;
        ispis_bloka();
    }
    buf[rx_active].zauzet = 0;
    redraw_wave();
}

// OFF -> 1.0 min -> 2.5 min -> OFF; everything stops and the period starts anew.
void period_switch(int press_ms) {
    static const char* const LABELS[] = {"  Period: OFF", "Period: 1.0 min", "Period: 2.5 min"};
    mouse_Hide();
    button(COL_WHITE, 5, 452, 130, 463, 1);
    textout_ex(screen, font, LABELS[PERIOD], 9, 455, COL_BG, -1);
    PERIOD = (PERIOD + 1) % 3;
    if (press_ms) rest_fed(press_ms);
    stop_everything();
    change_mainlenght();
    fit_selection();
    redraw_wave();
    ispis_txunosa();
    set_startperiod();
}

void autorecord_toggle() {
    mouse_Hide();
    button(COL_WHITE, 135, 452, 145, 463, 1);
    textout_ex(screen, font, AUTORECORD ? "+" : "-", 138, 455, COL_BG, -1);
    AUTORECORD = AUTORECORD ? 0 : 1;
    rest_fed(PRESS_MS);
    ispis_txunosa();
}

// The icon's small button: the pick goes even when the menu is closed without a choice.
void clear_icon(int k) {
    buf[k].block1 = buf[k].block2 = 0;
    if (k == rx_active) range_start = range_end = 0;
    clear_buffer(k);
    ispis_tools(tools_maska);
    ispis_copy(0, tools_maska);
}

void perform(int a, int arg) {
    switch (a) {
        case A_SELECT_BUFFER: select_buffer(); break;
        case A_FUNCTION_KEY: tipka = arg; break;
        case A_EXIT:
            izlaz = 1;
            kkk = 0;  // no later entry matches
            break;
        case A_REC: rec(); break;
        case A_STOP: stop_reception(); break;
        case A_STOP_ALL: stop_everything(); break;
        case A_PLAY: work_status = ws_apply(play(ws_now() | WS_PLAYING)); break;
        case A_PICK: pick(arg != 0); break;
        case A_FFT: work_status = ws_apply(fft(ws_now() | WS_FFT)); break;
        case A_DECODE: work_status = ws_apply(decode(ws_now() | WS_DECODING)); break;
        case A_SPACE_MARK: space_mark(); break;
        case A_ENTER_COPY: enter_copy(); break;
        case A_SPEED_LEFT: speed = speed_left(speed); restart_playback(); break;
        case A_SPEED_SCALE: speed = speed_somewhere(); restart_playback(); break;
        case A_SPEED_RIGHT: speed = speed_right(speed); restart_playback(); break;
        case A_SPEED_TOGGLE: toggle_speed(); restart_playback(); break;
        case A_TONE_LEFT: tone = tone_left(tone); restart_playback(); break;
        case A_TONE_SCALE: tone = tone_somewhere(); restart_playback(); break;
        case A_TONE_RIGHT: tone = tone_right(tone); restart_playback(); break;
        case A_TONE_TOGGLE: toggle_tone(); restart_playback(); break;
        case A_BOTH_TOGGLES:
            toggle_speed();
            restart_playback();
            toggle_tone();
            restart_playback();
            break;
        case A_CROP: tools_maska = tools_crop(tools_maska); break;
        case A_CUT: tools_maska = tools_cut(tools_maska); break;
        case A_CUT_BEFORE: cut_before(); break;
        case A_CUT_AFTER: cut_after(); break;
        case A_COPY_ROW:
            ispis_copy(mouse_x, tools_maska);
            ispis_copy(0, tools_maska);
            break;
        case A_SELECT_COPY: select_copy(); break;
        case A_MIXER: mixer(); break;
        case A_QUIT: quit(); break;
        case A_TXSPEED_LEFT: TXSPEED = txspeed_left(TXSPEED); restart_transmit(); break;
        case A_TXSPEED_SCALE: TXSPEED = txspeed_somewhere(); restart_transmit(); break;
        case A_TXSPEED_RIGHT: TXSPEED = txspeed_right(TXSPEED); restart_transmit(); break;
        case A_TXTONE_LEFT: TXTONE = txtone_left(TXTONE); restart_transmit(); break;
        case A_TXTONE_SCALE: TXTONE = txtone_somewhere(); restart_transmit(); break;
        case A_TXTONE_RIGHT: TXTONE = txtone_right(TXTONE); restart_transmit(); break;
        case A_MYCALL: change_mycall(); break;
        case A_TORADIO: change_toradio(); break;
        case A_REPORT: change_report(); break;
        case A_GENERATE: generate_texts(); break;
        case A_SEND: send(arg); break;
        case A_STOPSEND: stopsend(); break;
        case A_PERIOD: period_switch(arg); break;
        case A_AUTORECORD: autorecord_toggle(); break;
        case A_EDIT_TEXT: edit_txtext(arg); break;
        case A_PTT: PTTActive = ptt_switch(PTTActive); break;
        case A_CLEAR_ICON: clear_icon(arg); break;
        case A_MENU:
            otvori_menu(rx_active, arg);
            redraw_wave();
            break;
        case A_DELETE: delete_shown(); break;
        case A_SELECT_RANGE: select_range(); break;
        case A_EFFECTS: toggle_effects(); break;
        case A_PICK_AGAIN: work_status = ws_apply(range(ws_now() | WS_PICKPLAY)); break;
        case A_PING: ping_step(arg); break;
        default: break;
    }
}

bool pointer_in(int x1, int y1, int x2, int y2) { return mouse_InBox(x1, y1, x2, y2) != 0; }

// The zones see the pointer where it is when each is tested, and tipka as the zones
// before them left it.
void left_dispatch() {
    for (const zone& z : LEFT_ZONES) {
        bool hit = z.action == A_SELECT_BUFFER
                       ? (tipka >= 1 && tipka <= 9) || pointer_in(z.x1, z.y1, z.x2, z.y2)
                       : tipka == 0 && pointer_in(z.x1, z.y1, z.x2, z.y2) && holds(z.condition);
        if (!hit) continue;
        perform(z.action, z.arg);
        if (z.ends) tipka = -1;
    }
}

bool triggered(const button_zone& z) {
    bool inside = pointer_in(z.x1, z.y1, z.x2, z.y2);
    switch (z.trigger) {
        case T_RIGHT_FREE: return MSTATE_RIGHT != 0 && tipka == 0 && inside;
        case T_RIGHT: return MSTATE_RIGHT != 0 && inside;
        case T_NEW_RIGHT_OR_MID: return (MSTATE_RIGHT == 1 && inside) || MSTATE_MID != 0;
        default: return (MSTATE_RIGHT != 0 || MSTATE_MID != 0) && inside;
    }
}

void other_dispatch() {
    for (const button_zone& z : OTHER_ZONES)
        if (triggered(z) && holds(z.condition)) perform(z.action, z.arg);
}

// The entries compare with kkk as it is when each is tested: a handler that reads
// keys of its own leaves its last one there.
void key_dispatch() {
    for (const key_entry& k : KEYS)
        if (kkk == k.code && holds(k.condition)) perform(k.action, k.arg);
}

int button_state(int state, bool down) { return down ? (state == 0 ? 1 : 2) : 0; }

}  // namespace

void loop_reset() {
    tools_maska = 7;
    tipka = kkk = 0;
    MSTATE_LEFT = MSTATE_RIGHT = MSTATE_MID = 0;
}

void reset_run_state() {
    loop_reset();
    status_reset();
    tick_reset();
    buffers_reset();
    sample_reset();
    wave_reset();
    helper_reset();
    messages_reset();
    tx_reset();
    sb_transfer_reset();
    pings_reset();
    izlaz = 0;
}

void loop_pass() {
    izlaz = 0;
    // The end of a recording, flagged by the interrupt handler, runs before anything
    // in this pass looks at work_status.
    finish_recording();
    if (ws_now() & WS_ENDED) {
        work_status = ws_apply(work_status & WS_NOT_ENDED);
        ispis_wave_table(work_status);
        redraw_wave();
    }
    if (PINGFINDER) pings_watch((ws_now() & WS_RECORDING) != 0);
    MSTATE_LEFT = button_state(MSTATE_LEFT, mouse_b & 1);
    MSTATE_RIGHT = button_state(MSTATE_RIGHT, mouse_b & 2);
    MSTATE_MID = button_state(MSTATE_MID, mouse_b & 4);
    if (MSTATE_LEFT == 1 || tipka != 0) {
        left_dispatch();
        tipka = -1;
    } else {
        helper();
    }
    if (MSTATE_RIGHT != 0 || MSTATE_MID != 0) other_dispatch();
    tipka = 0;
    if (record_request) {
        record_request = false;
        rec();
    }
    if (keypressed()) {
        kkk = readkey();
        key_dispatch();
    }
    kuca(1);
    mouse_Show();
    check_signals();
    cpu_idle();
}

void glavna_petlja() {
    start_periods();  // the first pass's tick judges the clock against "000"
    do {
        loop_pass();
    } while (izlaz != 1);
}
