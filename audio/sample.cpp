#include "audio/sample.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "audio/buffers.h"
#include "audio/mixer.h"
#include "audio/record.h"
#include "core/config.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "platform/cpu.h"
#include "screen/grafika.h"
#include "screen/mouse.h"
#include "screen/wave.h"

AUDIOSTREAM* playback_stream = nullptr;
int speed = 0, onspeed = 1;
int tone = 0, ontone = 1;
int vspeed = 0;
double mnozitelj[MNOZ_SIZE] = {0.0};
int mnoz_ima = 1;
int mnoz_brojac = 0;
int cwspeed = -4;

namespace {

const int PAN_LEFT = 0;
const int REPEAT_MS = 120;  // a held arrow steps this often
const double TWO_PI = 6.2831852;  // the table's own constant, not a more exact 2 pi

// Position strip cleared when a playback starts.

// The two control panels: the speed one at y = 90, the tone one 40 pixels lower.
const int SPEED_Y = 90, TONE_Y = 130, CWSPEED_Y = 170;
const int SPEED_KNOB_X = 87, TONE_KNOB_X = 28, CWSPEED_KNOB_X = 73;
const int SPEED_MOUSE_X = 93, TONE_MOUSE_X = 34, CWSPEED_MOUSE_X = 79;
const int SPEED_MAX = 3, TONE_MAX = 62;
// The decode speed's knob runs over the scale from -46 to 17; right of 1 each of its
// steps is two of the setting, so that the seed reaches 16413 lpm (33).
const int CWSPEED_MIN = -46, CWSPEED_KNOB_MAX = 17, CWSPEED_FINE = 1, CWSPEED_MAX = 33;

enum panel { P_SPEED, P_TONE, P_CWSPEED };

// One element of a panel: pressed (face 1, sunk edges, its text one pixel right and
// down, colour 0) or released (face 4, raised edges, text colour 1).
void element(int x1, int y1, int x2, int y2, bool pressed, const char* text, int tx, int ty) {
    int p = pressed ? 1 : 0;
    button(pressed ? COL_WHITE : COL_LIGHTGREY, x1, y1, x2, y2, pressed ? 1 : -1);
    if (text) textout_ex(screen, font, text, tx + p, ty + p, pressed ? COL_BG : COL_WHITE, -1);
}

// Frame, arrows, knob and switch of the speed or tone control whose scale row starts at y.
void control(int y, int knob_x, int flags, int on) {
    rectfill(screen, 26, y, 101, y + 20, COL_BG);
    rect(screen, 123, y, 145, y + 20, COL_LIGHTGREY);
    rect(screen, 5, y, 145, y + 20, COL_LIGHTGREY);
    rect(screen, 26, y, 101, y + 20, COL_LIGHTGREY);
    if (!(flags & (2 | 4))) element(7, y + 2, 25, y + 18, flags & 1, "<", 12, y + 7);
    if (!(flags & (1 | 4))) element(103, y + 2, 121, y + 18, flags & 2, ">", 110, y + 7);
    element(knob_x, y + 2, knob_x + 10, y + 18, flags & 4, nullptr, 0, 0);
    element(125, y + 2, 143, y + 18, flags & 8, on == 1 ? "+" : "-", 131, y + 7);
}

// mnoz_ima in 80-bit arithmetic with the reciprocal first: at 44100 Hz and tone 3 the
// product falls just below 245 and the table gets 245 entries, not 246.
void build_sine(int t) {
    long double reciprocal = 1.0L / (60 * t);
    mnoz_ima = (int)(DSP_SPEED * reciprocal + 1);
    long double step = (long double)TWO_PI / mnoz_ima;
    for (int n = 0; n < mnoz_ima; n++) mnozitelj[n] = (double)sinl(n * step);
}

// A fresh stream reading the active buffer from `from`; ends the program when the
// library has no voice for it.
void open_stream(uint32_t from) {
    brojac = 0;
    buf_pos1 = from;
    stop_playback();
    playback_stream = play_audio_stream(PLAYBUF, 8, FALSE, DSP_SPEED, WAVE_VOLUME * 16 + 15, PAN_LEFT);
    if (!playback_stream) error_hapend("Cannot play PLAYBACK audio stream !!!\n");
}

int show_start(int status) {
    int shown = Maktivan;
    mouse_Hide();
    rectfill(screen, STRIP_X1, STRIP_Y1, STRIP_X2, STRIP_Y2, COL_BG);
    ispis_wave_table(status);
    if (shown)
        mouse_Show();
    else
        mouse_Hide();
    set_startperiod();
    postavi_mixer(1);
    return status;
}

int speed_step(int s, bool left) {
    if (left) return s >= -28 ? s - 1 : s > -175 ? s - 5 : s;
    return s < -30 ? s + 5 : s < SPEED_MAX ? s + 1 : s;
}

int tone_step(int t, bool left) {
    if (left) return t > 0 ? t - 1 : t;
    return t < TONE_MAX ? t + 1 : t;
}

int cwspeed_step(int c, bool left) {
    if (left) return c > CWSPEED_FINE ? c - 2 : c > CWSPEED_MIN ? c - 1 : c;
    return c < CWSPEED_FINE ? c + 1 : c < CWSPEED_MAX ? c + 2 : c;
}

int cwspeed_knob(int c) { return c <= CWSPEED_FINE ? c : CWSPEED_FINE + (c - CWSPEED_FINE) / 2; }

int step(int p, int v, bool left) {
    return p == P_SPEED ? speed_step(v, left) : p == P_TONE ? tone_step(v, left) : cwspeed_step(v, left);
}

void draw(int p, int v, int flags) {
    if (p == P_SPEED)
        ispis_speed(v, flags);
    else if (p == P_TONE)
        ispis_tone(v, flags);
    else
        ispis_cwspeed(v, flags);
}

// An arrow: one step at once, then one every 120 ms while the left button is held.
int hold_arrow(int p, bool left, int v) {
    do {
        kuca(1);
        v = step(p, v, left);
        draw(p, v, left ? 1 : 2);
        rest_fed(REPEAT_MS);
    } while (mouse_b & 1);
    draw(p, v, 0);
    return v;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The knob follows the pointer; the value is stored at once, so a running playback
// follows it before the button is released.
int drag_knob(int p) {
    int v = 0, drawn = 0;
    do {
        kuca(1);
        if (p == P_SPEED) {
            v = clamp(mouse_x - SPEED_MOUSE_X, -60, SPEED_MAX);
            if (v < -29) v = (v + 30) * 5 - 29;  // the left half in steps of five
            speed = v;
        } else if (p == P_TONE) {
            v = clamp(mouse_x - TONE_MOUSE_X, 0, TONE_MAX);
            tone = v;
        } else {
            v = clamp(mouse_x - CWSPEED_MOUSE_X, CWSPEED_MIN, CWSPEED_KNOB_MAX);
            if (v > CWSPEED_FINE) v = CWSPEED_FINE + (v - CWSPEED_FINE) * 2;
            cwspeed = v;
        }
        if (v != drawn) {
            draw(p, v, 4);
            drawn = v;
        }
        cpu_idle();
        check_signals();
    } while (mouse_b & 1);
    draw(p, v, 0);
    return v;
}

}  // namespace

int play(int status) {
    stop_recording();
    if (status & WS_RECORDING) status = stop(status | WS_ENDED);
    open_stream(0);
    return show_start(status & 0x1DD);
}

int range(int status) {
    int s = status & 0x1F9;
    stop_recording();
    if (status & WS_RECORDING) s = stop(s | WS_ENDED);
    open_stream(range_start);
    return show_start(s);
}

void sample_reset() {
    speed = tone = 0;
    onspeed = ontone = 1;
    vspeed = 0;
    mnoz_brojac = 0;
    cwspeed = -4;
}

void stop_playback() {
    if (playback_stream) stop_audio_stream(playback_stream);
    playback_stream = nullptr;
}

void puni_playback(unsigned char* out) {
    vspeed = std::abs(speed);
    for (int i = 0; i < PLAYBUF; i++) {
        int s = main_buffer[buf_pos1];
        if (onspeed == 1 && speed < 0) {
            if (++brojac > vspeed) {
                brojac = 0;
                buf_pos1++;
            }
        } else if (onspeed == 1) {
            buf_pos1 += vspeed + 1;
        } else {
            buf_pos1++;
        }
        buf_pos1 %= main_lenght;
        if (tone != 0 && ontone == 1) {
            mnoz_brojac = (mnoz_brojac + 1) % mnoz_ima;
            s = (int)(SILENCE + (s - SILENCE) * mnozitelj[mnoz_brojac]);
        }
        out[i] = (unsigned char)s;
    }
}

int speed_left(int value) { return hold_arrow(P_SPEED, true, value); }
int speed_right(int value) { return hold_arrow(P_SPEED, false, value); }
int speed_somewhere() { return drag_knob(P_SPEED); }
int tone_left(int value) { return hold_arrow(P_TONE, true, value); }
int tone_right(int value) { return hold_arrow(P_TONE, false, value); }
int tone_somewhere() { return drag_knob(P_TONE); }
int cwspeed_left(int value) { return hold_arrow(P_CWSPEED, true, value); }
int cwspeed_right(int value) { return hold_arrow(P_CWSPEED, false, value); }
int cwspeed_somewhere() { return drag_knob(P_CWSPEED); }
long cw_lpm(int c) { return (long)(1414.64 * std::exp(0.0742801 * c)); }

// The factor reads s + 1 ("4 X") or s - 1 ("-180 X"). Its field is four characters
// at x = 100, so that the sign of -100 .. -180 has a place: the three digits stand at
// x = 108 as in a field of three.
void ispis_speed(int s, int flags) {
    mouse_Hide();
    rectfill(screen, 98, 77, 143, 89, COL_BG);
    textout_ex(screen, font, "Play speed", 5, 80, COL_WHITE, -1);
    num_ispis(100, 80, s >= 0 ? s + 1 : s - 1, 4, 0, COL_WHITE);
    textout_ex(screen, font, "X", 136, 80, COL_WHITE, -1);
    int k = s >= -30 ? s : (s + 30) / 5 - 30;
    control(SPEED_Y, k + SPEED_KNOB_X, flags, onspeed);
    mouse_Show();
}

// Shows 50 Hz a step although the table is built for 60 Hz a step.
void ispis_tone(int t, int flags) {
    mouse_Hide();
    rectfill(screen, 88, 117, 145, 129, COL_BG);
    textout_ex(screen, font, "Play tone", 5, 120, COL_WHITE, -1);
    num_ispis(88, 120, 50 * t, 5, 0, COL_WHITE);
    textout_ex(screen, font, "Hz", 130, 120, COL_WHITE, -1);
    if (t == 0) {
        rectfill(screen, 88, 117, 145, 129, COL_BG);
        textout_ex(screen, font, "None", 114, 120, COL_WHITE, -1);
    }
    control(TONE_Y, t + TONE_KNOB_X, flags, ontone);
    if (t != 0) build_sine(t);
    mouse_Show();
}

void ispis_cwspeed(int c, int flags) {
    mouse_Hide();
    rectfill(screen, 88, 157, 120, 169, COL_BG);
    textout_ex(screen, font, "Dcode spd.", 5, 160, COL_WHITE, -1);
    num_ispis(88, 160, cw_lpm(c), 4, 0, COL_WHITE);
    textout_ex(screen, font, "lpm", 122, 160, COL_WHITE, -1);
    rect(screen, 123, CWSPEED_Y, 145, CWSPEED_Y + 20, COL_LIGHTGREY);
    rect(screen, 26, CWSPEED_Y, 101, CWSPEED_Y + 20, COL_LIGHTGREY);
    rect(screen, 5, CWSPEED_Y, 145, CWSPEED_Y + 20, COL_LIGHTGREY);
    element(7, CWSPEED_Y + 2, 25, CWSPEED_Y + 18, flags & 1, nullptr, 0, 0);
    element(103, CWSPEED_Y + 2, 121, CWSPEED_Y + 18, flags & 2, nullptr, 0, 0);
    int k = cwspeed_knob(c) + CWSPEED_KNOB_X;
    element(k, CWSPEED_Y + 2, k + 10, CWSPEED_Y + 18, flags & 4, nullptr, 0, 0);
    element(125, CWSPEED_Y + 2, 143, CWSPEED_Y + 18, flags & 8, "GO", 127, CWSPEED_Y + 7);
    mouse_Show();
}

int fft(int status) {
    ispis_wave_table(status);
    return status;
}

int decode(int status) {
    ispis_wave_table(status);
    return status;
}
