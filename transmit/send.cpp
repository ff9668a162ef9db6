#include "transmit/send.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "audio/mixer.h"
#include "audio/record.h"
#include "core/config.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "transmit/messages.h"
#include "transmit/tx.h"

namespace {

const int LINE = 80;            // characters per line of txtext
const int PAN_RIGHT = 255;      // the transmit stream leaves on the right channel
const int PRESS_MS = 100;       // STOP and the PTT switch stay drawn pressed this long
const int KEEP_LOW_BITS = 0xFF; // stopsend clears transmitting (0x100) and above
const long SPEED_SLOW = 100, SPEED_KNEE = 3000, SPEED_FAST = 16500;  // lpm
const long TONE_LOW = 100, TONE_HIGH = 8500, TONE_STEP = 100;        // Hz
const long SCALE_MOUSE_X = 33;  // pointer x of 0 on the scales, 100 a pixel
const long SCALE_SPEED_TOP = 8400;

// The SEND column: row i at y + 25 i.
const int SEND_TEXT_X = 545, SEND_TEXT_Y = 300;
const int STOP_LETTER_X = 602, STOP_LETTER_Y = 333, STOP_LETTER_STEP = 10;
const int STOP_LINE_X1 = 602, STOP_LINE_X2 = 608, STOP_LINE_Y = 361;
const int TUN_TEXT_X = 594, TUN_TEXT_Y = 425;
const int PTT_TEXT_X = 592, PTT_TEXT_Y = 246;
const int HELP_CHARS = 79;

// The two controls: the label's row, the value field cleared and printed on it, the unit,
// and the control row below.
struct tx_control {
    const char* label;
    int label_y;
    region value;  // the value's field
    int value_x, digits;
    const char* unit;
    int unit_x;
    region frame, scale, left, right;
};
const tx_control TXSPEED_PANEL = {"TX speed", 230, TXSPEED_VALUE, 78, 5, "lpm", 120,
                                  TXSPEED_CONTROL, TXSPEED_SCALE_FRAME, TXSPEED_LEFT, TXSPEED_RIGHT};
const tx_control TXTONE_PANEL = {"TX tone", 270, TXTONE_VALUE, 92, 4, "Hz", 128,
                                 TXTONE_CONTROL, TXTONE_SCALE_FRAME, TXTONE_LEFT, TXTONE_RIGHT};

enum look { LOOK_PLAIN, LOOK_AUTO, LOOK_TX, LOOK_TX_AUTO };

// Drawing hides the pointer and shows it again only if it was shown.
int hide_pointer() {
    int shown = Maktivan;
    mouse_Hide();
    return shown;
}

void restore_pointer(int shown) {
    if (shown) mouse_Show();
}

int send_look(int row) {
    bool automatic = row + 1 == TXNEXT, sending = row + 1 == TX;
    return automatic && sending ? LOOK_TX_AUTO : automatic ? LOOK_AUTO : sending ? LOOK_TX : LOOK_PLAIN;
}

void draw_send(int row, int pressed) {
    int dy = MESSAGE_STEP * row;
    int bevel = pressed ? 1 : -1;
    region b = message_row(SEND_BUTTON, row);
    switch (send_look(row)) {
        case LOOK_AUTO:
            region_button(COL_RED, b, bevel);
            textout_ex(screen, font, "SEND", SEND_TEXT_X, SEND_TEXT_Y + dy, COL_WHITE, -1);
            break;
        case LOOK_TX:
            region_button(COL_YELLOW, b, bevel);
            textout_ex(screen, font, " TX", SEND_TEXT_X, SEND_TEXT_Y + dy, COL_BG, -1);
            break;
        case LOOK_TX_AUTO:
            region_button(COL_YELLOW, b, -1);
            region_button(COL_RED, message_row(SEND_MARK, row), -1);
            textout_ex(screen, font, " TX", SEND_TEXT_X, SEND_TEXT_Y + dy, COL_WHITE, -1);
            break;
        default:
            region_button(COL_LIGHTGREY, b, -1);
            textout_ex(screen, font, "SEND", SEND_TEXT_X, SEND_TEXT_Y + dy, COL_WHITE, -1);
            break;
    }
}

// Periods on: a right click makes message n automatic or cancels it; a start makes the
// message (or the tune, 7) automatic when one already is.
void update_txnext(int txnr) {
    if (PERIOD == 0) return;
    if (txnr < 0)
        TXNEXT = TXNEXT == -txnr ? 0 : -txnr;
    else if (TXNEXT != 0)
        TXNEXT = txnr + 1;
}

void wait_right_release() {
    while (mouse_b & 2) {
        kuca(1);
        idle();
        check_signals();
    }
}

void draw_arrow(const region& r, bool held, const char* sign, int sx, int sy) {
    int p = held ? 1 : 0;
    region_button(held ? COL_WHITE : COL_LIGHTGREY, r, held ? 1 : -1);
    textout_ex(screen, font, sign, sx + p, sy + p, held ? COL_BG : COL_WHITE, -1);
}

void draw_control(const tx_control& c, long value, long knob, int pressed) {
    int shown = hide_pointer();
    textout_ex(screen, font, c.label, 5, c.label_y, COL_WHITE, -1);
    region_fill(c.value, COL_BG);
    num_ispis(c.value_x, c.label_y, value, c.digits, 0, COL_WHITE);
    textout_ex(screen, font, c.unit, c.unit_x, c.label_y, COL_WHITE, -1);
    region_frame(c.frame, COL_LIGHTGREY);
    region_frame(c.scale, COL_LIGHTGREY);
    region_fill({c.scale.x1 + 1, c.scale.y1 + 1, c.scale.x2 - 1, c.scale.y2 - 1}, COL_BG);
    int sign_y = c.left.y1 + 5;
    if (pressed == 0 || pressed == 1) draw_arrow(c.left, pressed == 1, "<", c.left.x1 + 5, sign_y);
    if (pressed == 0 || pressed == 2) draw_arrow(c.right, pressed == 2, ">", c.right.x1 + 7, sign_y);
    int x = c.scale.x1 + 2 + (int)((knob - 100) / 100);
    region_button(pressed == 4 ? COL_WHITE : COL_LIGHTGREY, {x, c.left.y1, x + 10, c.left.y2}, pressed == 4 ? 1 : -1);
    restore_pointer(shown);
}

long txspeed_step(long s, bool left) {
    if (left) return s > SPEED_KNEE ? s - 250 : s > SPEED_SLOW ? s - 100 : s;
    return s < SPEED_KNEE ? s + 100 : s < SPEED_FAST ? s + 250 : s;
}

void show_txspeed(long v, int pressed) {
    ispis_txspeed(v, pressed);
    TXSPEED = v;
}

long hold_speed(long v, bool left) {
    v = hold_arrow(v, left, txspeed_step, show_txspeed);
    set_tx();
    ispis_txspeed(v, 0);
    return v;
}

// Half the rate, and the highest tone the controls give below it.
long half_rate() { return DSP_SPEED / 2; }
long tone_top() { return half_rate() - half_rate() % TONE_STEP - TONE_STEP; }

// After any tone control: a tone above half the rate comes down to it, and the table
// is built for the tone in use.
long tone_release(long t) {
    long L = half_rate();
    if (t > L) t = L - L % TONE_STEP;
    TXTONE = t;
    set_sine();
    ispis_txtone(t, 0);
    return t;
}

long txtone_step(long t, bool left) {
    if (left) return t > TONE_LOW ? t - TONE_STEP : t;
    if (t < TONE_HIGH) t += TONE_STEP;
    return t > half_rate() - TONE_STEP ? tone_top() : t;
}

void show_txtone(long t, int pressed) {
    TXTONE = t;
    ispis_txtone(t, pressed);
}

long hold_tone(long t, bool left) { return tone_release(hold_arrow(t, left, txtone_step, show_txtone)); }

void help_line(const char* text) {
    int shown = hide_pointer();
    region_fill(HELP_LINE, COL_BG);
    textprintf_ex(screen, font, HELP_TEXT_X, HELP_LINE.y1, COL_WHITE, -1, "%.*s", HELP_CHARS, text);
    restore_pointer(shown);
}

}  // namespace

void stop_tx_stream() {
    if (tx_signal) stop_audio_stream(tx_signal);
    tx_signal = nullptr;
}

int32_t tx_pause() {
    long m = 2000L * PLAYBUF / DSP_SPEED;  // two stream buffers, whole ms
    return (int32_t)((TXDelay - m) / 1000.0 * DSP_SPEED);
}

void send(int txnr) {
    if (txnr < 0) {
        update_txnext(txnr);
        ispis_sendcol(0);
        ispis_tun();
        wait_right_release();
        return;
    }
    stop_recording();
    work_status = ws_apply(ws_now() & WS_NOT_RECORDING);
    ispis_wave_table(work_status);
    stop_tx_stream();
    TX = txnr + 1;
    TXpos = 0;
    TXsign = -1;
    TXin = 0;
    set_tx();
    set_sine();
    TXlen = end_marker(txnr);
    PTT(1);
    pauza = tx_pause();
    tx_signal = play_audio_stream(PLAYBUF, 8, FALSE, DSP_SPEED, WAVE_VOLUME * 16 + 15, PAN_RIGHT);
    if (!tx_signal) error_hapend("Cannot play TX_SIGNAL audio stream !!!\n");
    work_status = ws_apply(ws_now() | WS_TRANSMITTING);
    update_txnext(txnr);
    ispis_txtexta();
    wait_right_release();
    set_startperiod();
    postavi_mixer(1);
}

// The audio stops first; the transmitter is released after STOP's 100 ms flash.
void stopsend() {
    stop_tx_stream();
    work_status = ws_apply(ws_now() & KEEP_LOW_BITS);
    ispis_stop(1);
    TX = TXpos = TXsign = TXin = TXlen = 0;  // before the column: it shows only TXNEXT now
    ispis_sendcol(0);
    rest_fed(PRESS_MS);
    ispis_stop(0);
    ispis_tun();
    PTT(0);
}

long txspeed_left(long txspeed) { return hold_speed(txspeed, true); }
long txspeed_right(long txspeed) { return hold_speed(txspeed, false); }

// The scale gives 100..3000 lpm in steps of 100 and 3000..16500 in steps of 250.
long txspeed_somewhere() {
    long s = 0, drawn = -1;
    do {
        kuca(1);
        s = std::clamp<long>((mouse_x - SCALE_MOUSE_X) * 100, SPEED_SLOW, SCALE_SPEED_TOP);
        if (s > SPEED_KNEE) s = (long)(SPEED_KNEE + 2.5 * (s - SPEED_KNEE));
        if (s != drawn) {
            ispis_txspeed(s, 4);
            drawn = s;
        }
        TXSPEED = s;
        set_tx();
        idle();
        check_signals();
    } while (mouse_b & 1);
    set_tx();
    ispis_txspeed(s, 0);
    return s;
}

long txtone_left(long txtone) { return hold_tone(txtone, true); }
long txtone_right(long txtone) { return hold_tone(txtone, false); }

long txtone_somewhere() {
    long t = 0, drawn = -1;
    do {
        kuca(1);
        t = std::clamp<long>((mouse_x - SCALE_MOUSE_X) * 100, TONE_LOW, TONE_HIGH);
        if (t > half_rate() - TONE_STEP) t = tone_top();
        TXTONE = t;
        if (t != drawn) {
            set_sine();
            ispis_txtone(t, 4);
            drawn = t;
        }
        idle();
        check_signals();
    } while (mouse_b & 1);
    return tone_release(t);
}

// The knob stands at the speed below 3000 lpm and at 3000 + (speed - 3000) / 2.5 above.
void ispis_txspeed(long speed, int pressed) {
    long v = speed < SPEED_KNEE ? speed : (long)(SPEED_KNEE + (speed - SPEED_KNEE) / 2.5);
    draw_control(TXSPEED_PANEL, speed, v, pressed);
}

void ispis_txtone(long tone, int pressed) { draw_control(TXTONE_PANEL, tone, tone, pressed); }

void ispis_ptt(int status) {
    int shown = hide_pointer();
    bool pressed = status & 1;
    region_button(pressed ? COL_WHITE : COL_LIGHTGREY, PTT_BUTTON, -1);
    textout_ex(screen, font, (status & 2) ? "PTT:+" : "PTT:-", PTT_TEXT_X, PTT_TEXT_Y,
               pressed ? COL_BG : COL_WHITE, -1);
    restore_pointer(shown);
}

// Turning PTT off releases the line first: the program could not release it later.
// Turning it on connects the port, and a port that cannot be had is named.
long ptt_switch(long pttactive) {
    if (pttactive) PTT(0);
    pttactive = 1 - pttactive;
    ispis_ptt(2 * (int)pttactive + 1);
    const char* failure = pttactive ? ptt_open() : nullptr;
    rest_fed(PRESS_MS);
    ispis_ptt(2 * (int)pttactive);
    if (failure) help_line(failure);
    return pttactive;
}

void ispis_sendcol(int pressed) {
    int shown = hide_pointer();
    for (int row = 0; row < 6; row++) draw_send(row, pressed);
    restore_pointer(shown);
}

void ispis_stop(int pressed) {
    int shown = hide_pointer();
    int ink = pressed ? COL_BG : COL_WHITE;
    region_button(pressed ? COL_WHITE : COL_LIGHTGREY, TX_STOP_BUTTON, pressed ? 1 : -1);
    static const char* const LETTERS[] = {"S", "T", "O", "P"};
    for (int i = 0; i < 4; i++)
        textout_ex(screen, font, LETTERS[i], STOP_LETTER_X, STOP_LETTER_Y + STOP_LETTER_STEP * i, ink, -1);
    hline(screen, STOP_LINE_X1, STOP_LINE_Y, STOP_LINE_X2, ink);
    restore_pointer(shown);
}

// TUN shows the tune as a SEND button shows its message: sent (pressed), automatic
// (the auto colour), or both (sent, with the auto colour's inner marker).
void ispis_tun() {
    int shown = hide_pointer();
    bool pressed = TX == TX_TUNE, automatic = TXNEXT == TX_TUNE;
    if (pressed && automatic) {
        region_button(COL_YELLOW, TUN_BUTTON, -1);
        region_button(COL_RED, TUN_MARK, -1);
        textout_ex(screen, font, "TUN", TUN_TEXT_X, TUN_TEXT_Y, COL_WHITE, -1);
    } else if (automatic) {
        region_button(COL_RED, TUN_BUTTON, -1);
        textout_ex(screen, font, "TUN", TUN_TEXT_X, TUN_TEXT_Y, COL_WHITE, -1);
    } else {
        region_button(pressed ? COL_YELLOW : COL_LIGHTGREY, TUN_BUTTON, pressed ? 1 : -1);
        textout_ex(screen, font, "TUN", TUN_TEXT_X, TUN_TEXT_Y + (pressed ? 1 : 0), pressed ? COL_BG : COL_WHITE, -1);
    }
    restore_pointer(shown);
}
