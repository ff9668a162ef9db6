#include "core/loop.h"

#include <allegro.h>

#include <atomic>
#include <cstdint>

#include "audio/buffers.h"
#include "audio/dcode.h"
#include "audio/mixer.h"
#include "audio/record.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/input.h"
#include "core/keycodes.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "dialogs/menu.h"
#include "platform/keys.h"
#include "screen/fft.h"
#include "screen/grafika.h"
#include "screen/helper.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/pings.h"
#include "screen/transfer.h"
#include "screen/wave.h"
#include "transmit/messages.h"
#include "transmit/send.h"
#include "transmit/tx.h"

namespace {

std::atomic<bool> close_pressed{false};  // set by the library's thread, taken by a pass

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
    A_FFT,             // behind its guard, which holds only with Decoder=1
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
    A_CWSPEED_LEFT,
    A_CWSPEED_SCALE,
    A_CWSPEED_RIGHT,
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
    C_DECODER,  // Decoder=1
    C_PINGFINDER,  // PingFinder=1 or Decoder=1
};

struct zone {
    region r;
    int condition;
    int action, arg;
    bool ends;  // later zones of this pass are skipped
};

// Left clicks, in the order they are tested; every zone but the first also needs tipka 0.
const zone LEFT_ZONES[] = {
    {BUFFER_ZONE, C_ALWAYS, A_SELECT_BUFFER, 0, true},
    {REC_ZONE, C_ALWAYS, A_REC, 0, false},
    {STOP_ZONE, C_ALWAYS, A_STOP, 0, true},
    {PLAY_BUTTON, C_ALWAYS, A_PLAY, 0, true},
    {FFT_BUTTON, C_FFT_FREE, A_FFT, 0, false},
    {DCODE_ZONE, C_DECODE_FREE, A_DECODE, 0, false},
    {PICK_BUTTON, C_PICK, A_PICK, 1, true},
    {SPEED_LEFT, C_ALWAYS, A_SPEED_LEFT, 0, true},
    {SPEED_SCALE, C_ALWAYS, A_SPEED_SCALE, 0, true},
    {SPEED_RIGHT, C_ALWAYS, A_SPEED_RIGHT, 0, true},
    {SPEED_SWITCH, C_ALWAYS, A_SPEED_TOGGLE, 0, true},
    {TONE_LEFT, C_ALWAYS, A_TONE_LEFT, 0, true},
    {TONE_SCALE, C_ALWAYS, A_TONE_SCALE, 0, true},
    {TONE_RIGHT, C_ALWAYS, A_TONE_RIGHT, 0, true},
    {TONE_SWITCH, C_ALWAYS, A_TONE_TOGGLE, 0, true},
    {TOOL1_BUTTON, C_CROP, A_CROP, 0, false},
    {TOOL1_BUTTON, C_SHORT_PICK, A_CUT_BEFORE, 0, false},
    {TOOL2_ZONE, C_CUT, A_CUT, 0, false},
    {TOOL2_ZONE, C_SHORT_PICK, A_CUT_AFTER, 0, false},
    {COPY_ZONE, C_MAIN_BLOCK, A_COPY_ROW, 0, false},
    {WAVE_AREA, C_MAIN, A_SELECT_COPY, 0, true},
    {MIXER_BUTTON, C_ALWAYS, A_MIXER, 0, true},
    {QUIT_BUTTON, C_ALWAYS, A_QUIT, 0, true},
    {TXSPEED_LEFT, C_ALWAYS, A_TXSPEED_LEFT, 0, true},
    {TXSPEED_SCALE, C_ALWAYS, A_TXSPEED_SCALE, 0, true},
    {TXSPEED_RIGHT, C_ALWAYS, A_TXSPEED_RIGHT, 0, true},
    {TXTONE_LEFT, C_ALWAYS, A_TXTONE_LEFT, 0, true},
    {TXTONE_SCALE, C_ALWAYS, A_TXTONE_SCALE, 0, true},
    {TXTONE_RIGHT, C_ALWAYS, A_TXTONE_RIGHT, 0, true},
    {MYCALL_FIELD, C_ALWAYS, A_MYCALL, 0, true},
    {TORADIO_FIELD, C_ALWAYS, A_TORADIO, 0, true},
    {REPORT_FIELD, C_ALWAYS, A_REPORT, 0, true},
    {GENERATE_BUTTON, C_ALWAYS, A_GENERATE, 0, true},
    {message_row(SEND_BUTTON, 0), C_ALWAYS, A_SEND, 0, true},
    {message_row(SEND_BUTTON, 1), C_ALWAYS, A_SEND, 1, true},
    {message_row(SEND_BUTTON, 2), C_ALWAYS, A_SEND, 2, true},
    {message_row(SEND_BUTTON, 3), C_ALWAYS, A_SEND, 3, true},
    {message_row(SEND_BUTTON, 4), C_ALWAYS, A_SEND, 4, true},
    {message_row(SEND_BUTTON, 5), C_ALWAYS, A_SEND, 5, true},
    {TUN_BUTTON, C_ALWAYS, A_SEND, 6, true},
    {TX_STOP_BUTTON, C_ALWAYS, A_STOPSEND, 0, true},
    {PERIOD_SWITCH, C_ALWAYS, A_PERIOD, PRESS_MS, true},
    {AUTORECORD_SWITCH, C_ALWAYS, A_AUTORECORD, 0, true},
    {message_row(MESSAGE_TEXT, 0), C_ALWAYS, A_EDIT_TEXT, 0, true},
    {message_row(MESSAGE_TEXT, 1), C_ALWAYS, A_EDIT_TEXT, 1, true},
    {message_row(MESSAGE_TEXT, 2), C_ALWAYS, A_EDIT_TEXT, 2, true},
    {message_row(MESSAGE_TEXT, 3), C_ALWAYS, A_EDIT_TEXT, 3, true},
    {message_row(MESSAGE_TEXT, 4), C_ALWAYS, A_EDIT_TEXT, 4, true},
    {message_row(MESSAGE_TEXT, 5), C_ALWAYS, A_EDIT_TEXT, 5, true},
    {PTT_BUTTON, C_ALWAYS, A_PTT, 0, true},
    {short_buffer(SHORT_ICON_BUTTON, 0), C_ALWAYS, A_CLEAR_ICON, 0, false},
    {short_buffer(SHORT_ICON_BUTTON, 1), C_ALWAYS, A_CLEAR_ICON, 1, false},
    {short_buffer(SHORT_ICON_BUTTON, 2), C_ALWAYS, A_CLEAR_ICON, 2, false},
    {short_buffer(SHORT_ICON_BUTTON, 3), C_ALWAYS, A_CLEAR_ICON, 3, false},
    {short_buffer(SHORT_ICON_BUTTON, 4), C_ALWAYS, A_CLEAR_ICON, 4, false},
    {short_buffer(SHORT_ICON_BUTTON, 5), C_ALWAYS, A_CLEAR_ICON, 5, false},
    {short_buffer(SHORT_ICON_BUTTON, 6), C_ALWAYS, A_CLEAR_ICON, 6, false},
    {short_buffer(SHORT_ICON_BUTTON, 7), C_ALWAYS, A_CLEAR_ICON, 7, false},
    {MAIN_ICON_BUTTON, C_ALWAYS, A_CLEAR_ICON, MAIN_BUF, false},
    // The "Dcode spd." control and its GO, live only with Decoder=1.
    {CWSPEED_LEFT, C_DECODER, A_CWSPEED_LEFT, 0, true},
    {CWSPEED_SCALE, C_DECODER, A_CWSPEED_SCALE, 0, true},
    {CWSPEED_RIGHT, C_DECODER, A_CWSPEED_RIGHT, 0, true},
    {CWSPEED_GO, C_DECODE_FREE, A_DECODE, 0, true},
};

// Which buttons a right or middle zone answers to.
enum trigger {
    T_RIGHT_FREE,      // right button held, no left-click handled in this pass
    T_RIGHT,           // right button held
    T_NEW_RIGHT_OR_MID,  // right button pressed in this pass inside, or middle held anywhere
    T_RIGHT_OR_MID,    // right or middle button held, anywhere
};

struct button_zone {
    region r;
    int trigger, condition;
    int action, arg;
};

// Right and middle buttons, after the left-click zones of the same pass.
const button_zone OTHER_ZONES[] = {
    {message_row(SEND_BUTTON, 0), T_RIGHT_FREE, C_ALWAYS, A_SEND, -1},
    {message_row(SEND_BUTTON, 1), T_RIGHT_FREE, C_ALWAYS, A_SEND, -2},
    {message_row(SEND_BUTTON, 2), T_RIGHT_FREE, C_ALWAYS, A_SEND, -3},
    {message_row(SEND_BUTTON, 3), T_RIGHT_FREE, C_ALWAYS, A_SEND, -4},
    {message_row(SEND_BUTTON, 4), T_RIGHT_FREE, C_ALWAYS, A_SEND, -5},
    {message_row(SEND_BUTTON, 5), T_RIGHT_FREE, C_ALWAYS, A_SEND, -6},
    {WAVE_AREA, T_RIGHT, C_ALWAYS, A_SELECT_RANGE, 0},
    {LEFT_PANEL, T_NEW_RIGHT_OR_MID, C_ALWAYS, A_EFFECTS, 0},
    {WHOLE_SCREEN, T_RIGHT_OR_MID, C_PICKPLAYING, A_PICK_AGAIN, 0},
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
    {KC_D, C_DECODE_FREE, A_DECODE, 0},
    {KC_F, C_FFT_FREE, A_FFT, 0},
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
        case C_DECODER: return DECODER != 0;
        case C_PINGFINDER: return pings_on();
        default: return true;
    }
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
                 : tipka == 9 || mouse_x < SHORT_BUFFER_BUTTON.x1 ? MAIN_BUF
                                                                  : (mouse_x - SHORT_BUFFER_BUTTON.x1) / SHORT_STEP;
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
    wave_redraw();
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
    wave_redraw();
    ispis_tools(tools_maska);
}

void enter_copy() {
    int k = 0;
    while (k < MAIN_BUF && buf[k].zauzet != 0) k++;
    mouse_Hide();
    region_fill(HELP_LINE, COL_BG);
    if (k < MAIN_BUF) {
        textprintf_ex(screen, font, HELP_TEXT_X, HELP_LINE.y1, COL_WHITE, -1, "Selection copied to buffer #%d", k + 1);
    } else {
        k = MAIN_BUF - 1;
        textout_ex(screen, font, "No empty buffer, selection copied to buffer #8 !!", HELP_TEXT_X, HELP_LINE.y1, COL_WHITE, -1);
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
    wave_redraw();
}

// OFF -> 1.0 min -> 2.5 min -> OFF; everything stops and the period starts anew.
void period_switch(int press_ms) {
    mouse_Hide();
    region_button(COL_WHITE, PERIOD_SWITCH, 1);
    textout_ex(screen, font, PERIOD_LABELS[PERIOD], PERIOD_LABEL_X + 1, PERIOD_LABEL_Y + 1, COL_BG, -1);
    PERIOD = (PERIOD + 1) % 3;
    if (press_ms) rest_fed(press_ms);
    stop_everything();
    change_mainlenght();
    fit_selection();
    wave_redraw();
    ispis_txunosa();
    set_startperiod();
}

void autorecord_toggle() {
    mouse_Hide();
    region_button(COL_WHITE, AUTORECORD_SWITCH, 1);
    textout_ex(screen, font, AUTORECORD ? "+" : "-", AUTORECORD_LABEL_X + 1, AUTORECORD_LABEL_Y + 1, COL_BG, -1);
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

// STOP and Esc end the FFT view, and what plays, records or places a mark in the panel
// shows the waveform again first.
bool leaves_spectrum(int a) {
    return a == A_STOP || a == A_STOP_ALL || a == A_REC || a == A_PLAY || a == A_PICK || a == A_PICK_AGAIN ||
           a == A_SELECT_COPY || a == A_SELECT_RANGE || a == A_PING;
}

void perform(int a, int arg) {
    if (fft_shown && leaves_spectrum(a)) wave_redraw();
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
            wave_redraw();
            break;
        case A_DELETE: delete_shown(); break;
        case A_SELECT_RANGE: select_range(); break;
        case A_EFFECTS: toggle_effects(); break;
        case A_PICK_AGAIN: work_status = ws_apply(range(ws_now() | WS_PICKPLAY)); break;
        case A_CWSPEED_LEFT: cwspeed = cwspeed_left(cwspeed); break;
        case A_CWSPEED_SCALE: cwspeed = cwspeed_somewhere(); break;
        case A_CWSPEED_RIGHT: cwspeed = cwspeed_right(cwspeed); break;
        case A_PING: ping_step(arg); break;
        default: break;
    }
}

// The zones see the pointer where it is when each is tested, and tipka as the zones
// before them left it.
void left_dispatch() {
    for (const zone& z : LEFT_ZONES) {
        bool hit = z.action == A_SELECT_BUFFER
                       ? (tipka >= 1 && tipka <= 9) || mouse_InRegion(z.r)
                       : tipka == 0 && mouse_InRegion(z.r) && holds(z.condition);
        if (!hit) continue;
        perform(z.action, z.arg);
        if (z.ends) tipka = -1;
    }
}

bool triggered(const button_zone& z) {
    bool inside = mouse_InRegion(z.r);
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

void window_close_pressed() { close_pressed = true; }

const region* click_zone(int i) {
    const int left = (int)(sizeof LEFT_ZONES / sizeof LEFT_ZONES[0]);
    const int other = (int)(sizeof OTHER_ZONES / sizeof OTHER_ZONES[0]);
    if (i < 0 || i >= left + other) return nullptr;
    return i < left ? &LEFT_ZONES[i].r : &OTHER_ZONES[i - left].r;
}

void reset_run_state() {
    input_reset();
    transfer_reset();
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
    dcode_reset();
    fft_forget();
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
        wave_redraw();
    }
    dcode_watch((ws_now() & WS_RECORDING) != 0);
    // The waveform drawn again over a spectrum ends the FFT view.
    if ((ws_now() & WS_FFT) && !fft_shown) {
        work_status = ws_apply(work_status & ~WS_FFT);
        ispis_wave_table(work_status);
    }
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
    if (close_pressed.exchange(false)) quit();
    if (keypressed()) {
        kkk = readkey();
        key_dispatch();
    }
    kuca(1);
    mouse_Show();
    check_signals();
    idle();
}

void glavna_petlja() {
    start_periods();  // the first pass's tick judges the clock against "000"
    do {
        loop_pass();
    } while (izlaz != 1);
}
