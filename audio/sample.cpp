#include "audio/sample.h"

#include <allegro.h>

#include <algorithm>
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
#include "screen/grafika.h"
#include "screen/layout.h"
#include "screen/mouse.h"
#include "screen/wave.h"

AUDIOSTREAM* playback_stream = nullptr;
int cwspeed = -4;

namespace {

const int PAN_LEFT = 0;

// Position strip cleared when a playback starts.

// The three control panels, by row: speed, tone one step lower, decode speed two lower.
const int SPEED_ROW = 0, TONE_ROW = 1, CWSPEED_ROW = 2;
const int SPEED_KNOB_X = 87, TONE_KNOB_X = 28, CWSPEED_KNOB_X = 73;
const int SPEED_MOUSE_X = 93, TONE_MOUSE_X = 34, CWSPEED_MOUSE_X = 79;
const int SPEED_MAX = 3, TONE_MAX = 62;
// The decode speed's knob runs over the scale from -46 to 17; right of 1 each of its
// steps is two of the setting, so that the seed reaches 16413 lpm (33).
const int CWSPEED_MIN = -46, CWSPEED_KNOB_MAX = 17, CWSPEED_FINE = 1, CWSPEED_MAX = 33;

enum panel { P_SPEED, P_TONE, P_CWSPEED };

// One element of a panel: pressed (face 1, sunk edges, its text one pixel right and
// down, colour 0) or released (face 4, raised edges, text colour 1).
void element(const region& r, bool pressed, const char* text, int tx, int ty) {
    int p = pressed ? 1 : 0;
    region_button(pressed ? COL_WHITE : COL_LIGHTGREY, r, pressed ? 1 : -1);
    if (text) textout_ex(screen, font, text, tx + p, ty + p, pressed ? COL_BG : COL_WHITE, -1);
}

// A part of the speed control, moved to the control `step` steps lower.
region lower(const region& r, int step) { return moved(r, 0, CONTROL_STEP * step); }

// The knob at column x, on the rows of the control's switch.
region knob(int x, const region& sw) { return {x, sw.y1, x + 10, sw.y2}; }

// Frame, arrows, knob and switch of the speed or tone control.
void control(int step, int knob_x, int flags, int on) {
    region l = lower(SPEED_LEFT_BUTTON, step), r = lower(SPEED_RIGHT_BUTTON, step), s = lower(SPEED_SWITCH, step);
    region_fill(lower(SPEED_SCALE_FRAME, step), COL_BG);
    region_frame(lower(SPEED_SWITCH_FRAME, step), COL_LIGHTGREY);
    region_frame(lower(SPEED_CONTROL, step), COL_LIGHTGREY);
    region_frame(lower(SPEED_SCALE_FRAME, step), COL_LIGHTGREY);
    if (!(flags & (2 | 4))) element(l, flags & 1, "<", l.x1 + 5, l.y1 + 5);
    if (!(flags & (1 | 4))) element(r, flags & 2, ">", r.x1 + 7, r.y1 + 5);
    element(knob(knob_x, s), flags & 4, nullptr, 0, 0);
    element(s, flags & 8, on == 1 ? "+" : "-", s.x1 + 6, s.y1 + 5);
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

long play_speed_step(long s, bool left) {
    if (left) return s >= -28 ? s - 1 : s > -175 ? s - 5 : s;
    return s < -30 ? s + 5 : s < SPEED_MAX ? s + 1 : s;
}

long play_tone_step(long t, bool left) {
    if (left) return t > 0 ? t - 1 : t;
    return t < TONE_MAX ? t + 1 : t;
}

long cwspeed_step(long c, bool left) {
    if (left) return c > CWSPEED_FINE ? c - 2 : c > CWSPEED_MIN ? c - 1 : c;
    return c < CWSPEED_FINE ? c + 1 : c < CWSPEED_MAX ? c + 2 : c;
}

int cwspeed_knob(int c) { return c <= CWSPEED_FINE ? c : CWSPEED_FINE + (c - CWSPEED_FINE) / 2; }

void show_speed(long v, int pressed) { ispis_speed((int)v, pressed); }
void show_tone(long v, int pressed) { ispis_tone((int)v, pressed); }
void show_cwspeed(long v, int pressed) { ispis_cwspeed((int)v, pressed); }

void draw(int p, int v, int flags) {
    if (p == P_SPEED)
        ispis_speed(v, flags);
    else if (p == P_TONE)
        ispis_tone(v, flags);
    else
        ispis_cwspeed(v, flags);
}

int held_arrow(int p, bool left, int v) {
    static long (*const steps[])(long, bool) = {play_speed_step, play_tone_step, cwspeed_step};
    static void (*const shows[])(long, int) = {show_speed, show_tone, show_cwspeed};
    v = (int)hold_arrow(v, left, steps[p], shows[p]);
    draw(p, v, 0);
    return v;
}

// The knob follows the pointer; the value is stored at once, so a running playback
// follows it before the button is released.
int drag_knob(int p) {
    int v = 0, drawn = 0;
    do {
        kuca(1);
        if (p == P_SPEED) {
            v = std::clamp(mouse_x - SPEED_MOUSE_X, -60, SPEED_MAX);
            if (v < -29) v = (v + 30) * 5 - 29;  // the left half in steps of five
            speed = v;
        } else if (p == P_TONE) {
            v = std::clamp(mouse_x - TONE_MOUSE_X, 0, TONE_MAX);
            tone = v;
        } else {
            v = std::clamp(mouse_x - CWSPEED_MOUSE_X, CWSPEED_MIN, CWSPEED_KNOB_MAX);
            if (v > CWSPEED_FINE) v = CWSPEED_FINE + (v - CWSPEED_FINE) * 2;
            cwspeed = v;
        }
        if (v != drawn) {
            draw(p, v, 4);
            drawn = v;
        }
        idle();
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

int speed_left(int value) { return held_arrow(P_SPEED, true, value); }
int speed_right(int value) { return held_arrow(P_SPEED, false, value); }
int speed_somewhere() { return drag_knob(P_SPEED); }
int tone_left(int value) { return held_arrow(P_TONE, true, value); }
int tone_right(int value) { return held_arrow(P_TONE, false, value); }
int tone_somewhere() { return drag_knob(P_TONE); }
int cwspeed_left(int value) { return held_arrow(P_CWSPEED, true, value); }
int cwspeed_right(int value) { return held_arrow(P_CWSPEED, false, value); }
int cwspeed_somewhere() { return drag_knob(P_CWSPEED); }
long cw_lpm(int c) { return (long)(1414.64 * std::exp(0.0742801 * c)); }

// The factor reads s + 1 ("4 X") or s - 1 ("-180 X"). Its field is four characters
// at x = 100, so that the sign of -100 .. -180 has a place: the three digits stand at
// x = 108 as in a field of three.
void ispis_speed(int s, int flags) {
    mouse_Hide();
    region_fill(SPEED_VALUE, COL_BG);
    textout_ex(screen, font, "Play speed", 5, 80, COL_WHITE, -1);
    num_ispis(100, 80, s >= 0 ? s + 1 : s - 1, 4, 0, COL_WHITE);
    textout_ex(screen, font, "X", 136, 80, COL_WHITE, -1);
    int k = s >= -30 ? s : (s + 30) / 5 - 30;
    control(SPEED_ROW, k + SPEED_KNOB_X, flags, onspeed);
    mouse_Show();
}

// Shows 50 Hz a step although the table is built for 60 Hz a step.
void ispis_tone(int t, int flags) {
    mouse_Hide();
    region_fill(TONE_VALUE, COL_BG);
    textout_ex(screen, font, "Play tone", 5, 120, COL_WHITE, -1);
    num_ispis(88, 120, 50 * t, 5, 0, COL_WHITE);
    textout_ex(screen, font, "Hz", 130, 120, COL_WHITE, -1);
    if (t == 0) {
        region_fill(TONE_VALUE, COL_BG);
        textout_ex(screen, font, "None", 114, 120, COL_WHITE, -1);
    }
    control(TONE_ROW, t + TONE_KNOB_X, flags, ontone);
    if (t != 0) playback_sine(t);
    mouse_Show();
}

void ispis_cwspeed(int c, int flags) {
    mouse_Hide();
    region_fill(CWSPEED_VALUE, COL_BG);
    textout_ex(screen, font, "Dcode spd.", 5, 160, COL_WHITE, -1);
    num_ispis(88, 160, cw_lpm(c), 4, 0, COL_WHITE);
    textout_ex(screen, font, "lpm", 122, 160, COL_WHITE, -1);
    region s = lower(SPEED_SWITCH, CWSPEED_ROW);
    region_frame(lower(SPEED_SWITCH_FRAME, CWSPEED_ROW), COL_LIGHTGREY);
    region_frame(lower(SPEED_SCALE_FRAME, CWSPEED_ROW), COL_LIGHTGREY);
    region_frame(lower(SPEED_CONTROL, CWSPEED_ROW), COL_LIGHTGREY);
    element(lower(SPEED_LEFT_BUTTON, CWSPEED_ROW), flags & 1, nullptr, 0, 0);
    element(lower(SPEED_RIGHT_BUTTON, CWSPEED_ROW), flags & 2, nullptr, 0, 0);
    element(knob(cwspeed_knob(c) + CWSPEED_KNOB_X, s), flags & 4, nullptr, 0, 0);
    element(s, flags & 8, "GO", s.x1 + 2, s.y1 + 5);
    mouse_Show();
}
